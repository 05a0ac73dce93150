// The program as built for the tests, never installed or packaged: the same start-up, with the
// update endpoint, its signing key and the trust anchors of a test's own release server, and
// the folder of dpkg's file lists, taken from the environment. The shipped program reads none
// of these.
#include <cstdlib>

#include "app/run.h"

int main(int argc, char** argv) {
  return quillstack::run(argc, argv, [](quillstack::AppConfig& config) {
    if (const char* endpoint = std::getenv("QUILLSTACK_TEST_UPDATE_ENDPOINT")) {
      config.update_endpoints = {endpoint};
    }
    if (const char* key = std::getenv("QUILLSTACK_TEST_UPDATE_PUBKEY")) {
      config.update_public_key = key;
    }
    if (const char* ca = std::getenv("QUILLSTACK_TEST_UPDATE_CA_FILE")) config.update_ca_file = ca;
    if (const char* dpkg = std::getenv("QUILLSTACK_TEST_DPKG_INFO")) config.package_database = dpkg;
  });
}

#pragma once
#include <string>
#include <string_view>

namespace quillstack {

// Random version-4 UUID, 36 lower-case characters with hyphens.
std::string new_uuid_v4();

// Lower-case hexadecimal SHA-256 of the bytes of `data`.
std::string sha256_hex(std::string_view data);

// `count` bytes from the system's cryptographic source as lower-case hexadecimal.
std::string random_hex(size_t count);

}  // namespace quillstack

/*
 * Passes the command line unchanged to run, whose result becomes the process's exit status.
 */
#include "app/run.h"

int main(int argc, char** argv) { return quillstack::run(argc, argv); }

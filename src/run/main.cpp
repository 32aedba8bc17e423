// Program entry.
#include "run/run_driver.h"

int main(int argc, char** argv) { return pv::run_main(argc, argv); }

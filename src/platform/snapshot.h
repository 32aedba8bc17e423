// Screen snapshot for the screen-copy program: the 640 x 400 screen as an
// 8-bit palette PNG with the eight exact colours. Relies on libpng.
#pragma once
#include <string>

namespace snap {

// Writes the screen to a new private (mode 0600) temporary file and returns
// its path, or an empty string with a reason in *why. Until remove_temp, a
// SIGINT, SIGTERM, SIGHUP or SIGQUIT that ends the process removes the file
// first.
std::string write_temp(std::string* why);
void remove_temp(const std::string& path);

// Writes the screen to the given path. False with a reason on failure.
bool write_png(const char* path, std::string* why);

}  // namespace snap

// A double as printf's "%.Pg" writes it in the C locale (std::to_chars with
// chars_format::general and a precision), made here from the number's exact
// decimal digits so that every C++ library gives the same bytes: the web
// page's library has no floating-point to_chars. Relies on the standard
// library only; limits: none for finite doubles, "inf" and "nan" otherwise.
#pragma once
#include <string>

namespace paper {

// Appends v to precision significant digits (1 when 0 is given), rounded to
// nearest with ties to even, trailing zeros dropped.
void append_general(std::string& out, double v, int precision);

}  // namespace paper

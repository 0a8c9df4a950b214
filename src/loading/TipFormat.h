#pragma once
// The loading window's tip texts are printf-style formats with one integer. They come from the
// package, so they are expanded here rather than handed to printf: integer conversions take the
// number, "%%" gives "%", and anything else is kept as written.

#include <string>

namespace loading {

std::string FormatTip(const std::string& format, int number);

} // namespace loading

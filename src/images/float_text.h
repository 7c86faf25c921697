#pragma once

#include <string>

namespace kestro {

// The shortest text that reads back as the same float: 9 gives "9", 8.9955f gives "8.9955".
std::string FloatText(float value);

}  // namespace kestro

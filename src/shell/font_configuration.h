#pragma once

#include <string>

namespace kestro {

// The fonts authored per platform, by font asset name.
struct FontConfiguration {
    std::string AndroidFontRegular;
    std::string AndroidFontBold;
    std::string AndroidFontItalic;
    std::string AndroidFontBoldItalic;
    std::string AndroidFontMedium;
    std::string iOSFontRegular;
    std::string iOSFontBold;
    std::string iOSFontItalic;
    std::string iOSFontBoldItalic;
    std::string iOSFontMedium;
};

}  // namespace kestro

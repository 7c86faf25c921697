/*
 * Renders a Java value as text: strings quoted but not escaped, objects through describe(), and a
 * null object reference like no value.
 */
#include "kestro/platform/java/java_bridge.h"

namespace kestro::platform {

std::string DescribeJavaValue(const JavaValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
    if (const auto* object = std::get_if<JavaObjectRef>(&value); object && *object) return (*object)->describe();
    return "null";
}

}  // namespace kestro::platform

#pragma once

#include <ostream>
#include <string>

namespace kestro::host {

enum class SchemaFormat { JsonSchema, FieldTable };

// Writes the JSON Schema of a document kind (or its field table, in Markdown) made from the
// records the module maps it onto. 0, or 2 with a message for an unknown kind.
int RunSchema(const std::string& kind, SchemaFormat format, std::ostream& out, std::ostream& err);

}  // namespace kestro::host

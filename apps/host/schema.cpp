/*
 * Prints what a document kind may contain, as a JSON Schema or a Markdown table. RunSchema has
 * VisitDocumentKind turn the kind's name into its record type, and the generic lambda builds the
 * output from that type.
 */
#include "host/schema.h"

#include "host/document_kinds.h"
#include "kestro/platform/json/json_schema.h"

namespace kestro::host {

std::string DocumentKindList() {
    std::string list;
    // The separator goes before each name but the first, so kinds a and b give "a, b".
    for (const char* kind : kDocumentKinds) list += (list.empty() ? "" : ", ") + std::string(kind);
    return list;
}

namespace {

void WriteTable(const std::vector<platform::json::FieldRow>& rows, std::ostream& out) {
    out << "| field | type | meaning | read |\n|---|---|---|---|\n";
    for (const auto& row : rows)
        out << "| `" << row.path << "` | " << row.type << " | " << row.meaning << " | " << (row.read ? "yes" : "no")
            << " |\n";
}

}  // namespace

int RunSchema(const std::string& kind, SchemaFormat format, std::ostream& out, std::ostream& err) {
    const bool known = VisitDocumentKind(kind, [&]<class Model>(std::type_identity<Model>) {
        if (format == SchemaFormat::FieldTable) WriteTable(platform::json::FieldRowsFor<Model>(), out);
        else out << platform::json::SchemaFor<Model>("Kestro " + kind + " document").dump(2) << "\n";
    });
    // The message lists the accepted kinds and goes to err, which keeps out free for the document
    // itself.
    if (!known) {
        err << "unknown kind " << kind << " (" << DocumentKindList() << ")\n";
        return 2;
    }
    return 0;
}

}  // namespace kestro::host

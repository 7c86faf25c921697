/*
 * Checks that the tables in docs/documents.md agree with what the code produces. The helpers read
 * the document and cut out the text between two marker comments, which the tests compare with the
 * schema command's output or with the class computed from a screen size. A missing document or
 * marker becomes empty text and so shows up as a failed comparison.
 */
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "host/document_kinds.h"
#include "host/schema.h"
#include "kestro/images/device_class.h"
#include "kestro/platform/json/json_schema.h"
#include "kestro/platform/storage/files.h"

namespace kestro::test {

namespace {

std::string Reference() {
    return platform::ReadTextFile(std::filesystem::path(KESTRO_SOURCE_DIR) / "docs/documents.md").value_or("");
}

// The close marker is looked for from the open marker on, so an earlier close marker of another
// table does no harm.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const auto start = text.find(open);
    if (start == std::string::npos) return "";
    const auto end = text.find(close, start);
    return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

TEST(DocumentsReference, HoldsTheFieldTableTheRecordsMakeForEveryKind) {
    const std::string reference = Reference();
    for (const char* kind : host::kDocumentKinds) {
        SCOPED_TRACE(kind);
        std::ostringstream table, err;
        ASSERT_EQ(host::RunSchema(kind, host::SchemaFormat::FieldTable, table, err), 0);
        // The newline is part of the open marker, so the table must start on the very next line
        // and match to the last character.
        EXPECT_EQ(Between(reference, std::string("<!-- fields: ") + kind + " -->\n", "<!-- end fields -->"),
                  table.str())
            << "regenerate with: kestro-host schema --kind " << kind << " --table";
    }
}

TEST(DocumentsReference, EveryFieldOfEveryKindSaysWhatItMeans) {
    for (const char* kind : host::kDocumentKinds) {
        // The type_identity argument only carries the type: the lambda deduces Model from it
        // without a Model being made.
        host::VisitDocumentKind(kind, [&]<class Model>(std::type_identity<Model>) {
            for (const auto& row : platform::json::FieldRowsFor<Model>())
                EXPECT_STRNE(row.meaning.c_str(), "") << kind << " " << row.path;
        });
    }
}

TEST(DocumentsReference, TheScreensTableGivesTheVariantTheModulePicks) {
    const std::string table = Between(Reference(), "<!-- device classes -->", "<!-- end device classes -->");
    // Heading and separator lines have no digits around an x, so they are passed over and not
    // counted.
    const std::regex row(R"(\| (\d+)x(\d+) \| (\w+) \|)");
    int rows = 0;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row); it != std::sregex_iterator(); ++it, ++rows) {
        const int width = std::stoi((*it)[1]);
        const int height = std::stoi((*it)[2]);
        EXPECT_EQ(DeviceClassName(DeviceClassFor(ScreenRatio(width, height))), (*it)[3].str()) << (*it)[0].str();
    }
    // Without a lower bound the test would pass when no row matched.
    EXPECT_GE(rows, 10);
}

TEST(DocumentsReference, SchemaOfAnUnknownKindIsAUsageError) {
    std::ostringstream out, err;
    EXPECT_EQ(host::RunSchema("recipes", host::SchemaFormat::JsonSchema, out, err), 2);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(err.str().find("portal, program, checkpoints"), std::string::npos) << err.str();
}

}  // namespace

}  // namespace kestro::test

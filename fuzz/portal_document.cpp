// The portal configuration document, as downloaded: any bytes at all.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kestro/portal/document/config_model.h"
#include "kestro/portal/document/required_records.h"
#include "mapping_check.h"

// Runs the shared mapping check, then maps the text again, because that check keeps its record to
// itself. Only a model that mapped is searched for a missing required record, and a reported one
// must have a name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestro;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::CheckMapping<Portal::ConfigModel>(text);
    Portal::ConfigModel model;
    if (platform::json::FromJson(text, model)) {
        const auto missing = Portal::MissingRequiredRecord(model);
        fuzz::Require(!missing || !missing->empty(), "a missing record without a name");
    }
    return 0;
}

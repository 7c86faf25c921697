/*
 * Rasterises glyphs of a TrueType font on demand into a single atlas and lays text out as quads
 * that point into it. Layout first gets the glyphs it needs through GlyphOf, then breaks the text
 * into lines and places the quads around the centre of the rectangle. GlyphOf packs bitmaps from
 * left to right on shelves and caches them by code point and raster size. New or cleared pixels
 * set changed_, which TakeChanged reports once.
 */
#include "backends/render/font_atlas.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "platform/engine/utf8.h"

namespace kestro::engine {
namespace {

constexpr int kMaxRasterSize = 128;  // larger text is drawn from glyphs of this size, scaled
// Empty pixels between neighbouring bitmaps, so that filtering at a glyph's edge does not pick up
// the next glyph.
constexpr int kPadding = 1;

}  // namespace

struct FontAtlas::Font {
    stbtt_fontinfo info{};
};

FontAtlas::FontAtlas() : pixels_(static_cast<std::size_t>(kSize) * kSize, 0) {}
FontAtlas::~FontAtlas() = default;

bool FontAtlas::Load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto font = std::make_unique<Font>();
    const int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font->info, bytes.data(), offset)) {
        if (error) *error = "cannot load the font " + file.string() + (bytes.empty() ? " (missing or empty)" : "");
        return false;
    }
    // stb_truetype keeps a pointer to the font bytes instead of copying them, so file_ must live
    // as long as font_. Both are replaced only after the new font has initialised; a failed load
    // leaves the previous one in place.
    file_ = std::move(bytes);
    font->info.data = file_.data();
    font_ = std::move(font);
    Clear();
    return true;
}

bool FontAtlas::TakeChanged() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

// Invalidates pointers returned by GlyphOf, and quads laid out earlier now refer to places that
// other glyphs may take.
void FontAtlas::Clear() {
    glyphs_.clear();
    std::fill(pixels_.begin(), pixels_.end(), 0);
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    changed_ = true;
}

// Returns null when the atlas has no room left, and caches nothing in that case. The pointer stays
// valid until Clear, since a std::map does not move its entries.
const FontAtlas::Glyph* FontAtlas::GlyphOf(int codepoint, int rasterSize) {
    const auto key = std::make_pair(codepoint, rasterSize);
    if (const auto found = glyphs_.find(key); found != glyphs_.end()) return &found->second;
    const float scale = stbtt_ScaleForPixelHeight(&font_->info, static_cast<float>(rasterSize));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&font_->info, codepoint, scale, scale, &x0, &y0, &x1, &y1);
    const int width = x1 - x0;
    const int height = y1 - y0;
    // Starts a new shelf below the tallest glyph of this one: at x 1010 a glyph 20 wide would need
    // 1031 of the 1024 pixels.
    if (shelfX_ + width + kPadding > kSize) {
        shelfY_ += shelfHeight_ + kPadding;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + height + kPadding > kSize) return nullptr;
    // A space has no bitmap, but still gets an entry for its advance.
    if (width > 0 && height > 0)
        stbtt_MakeCodepointBitmap(&font_->info, &pixels_[static_cast<std::size_t>(shelfY_) * kSize + shelfX_], width,
                                  height, kSize, scale, scale, codepoint);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font_->info, codepoint, &advance, &bearing);
    Glyph glyph;
    glyph.offset = {static_cast<float>(x0), static_cast<float>(y0)};
    glyph.size = {static_cast<float>(width), static_cast<float>(height)};
    glyph.atlas = {static_cast<float>(shelfX_), static_cast<float>(shelfY_)};
    glyph.advance = static_cast<float>(advance) * scale;
    shelfX_ += width + kPadding;
    shelfHeight_ = std::max(shelfHeight_, height);
    changed_ = true;
    return &glyphs_.emplace(key, glyph).first->second;
}

float FontAtlas::Advance(int codepoint, int next, int rasterSize) {
    const Glyph* glyph = GlyphOf(codepoint, rasterSize);
    if (!glyph) return 0.0f;
    const float scale = stbtt_ScaleForPixelHeight(&font_->info, static_cast<float>(rasterSize));
    // Kerning comes in unscaled font units, while the glyph's advance is already in pixels.
    const float kerning = next ? static_cast<float>(stbtt_GetCodepointKernAdvance(&font_->info, codepoint, next)) : 0.0f;
    return glyph->advance + kerning * scale;
}

std::vector<GlyphQuad> FontAtlas::Layout(const std::string& text, int size, glm::vec2 rectMin, glm::vec2 rectMax) {
    std::vector<GlyphQuad> quads;
    if (!font_ || size <= 0) return quads;
    const std::u32string codepoints = DecodeUtf8(text);
    const int raster = std::clamp(size, 1, kMaxRasterSize);
    // Turns raster pixels into layout units: size 200 is rasterised at 128, so unit is 1.5625; up
    // to 128 it is 1.
    const float unit = static_cast<float>(size) / static_cast<float>(raster);

    // Rasterise every glyph first; if the atlas fills up on the way, start it afresh once so
    // that all glyphs of this text sit in the same atlas.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool full = false;
        for (const int c : codepoints)
            if (c != '\n' && !GlyphOf(c, raster)) full = true;
        if (!full) break;
        Clear();
    }

    auto width = [&](const std::vector<int>& line) {
        float w = 0.0f;
        for (std::size_t i = 0; i < line.size(); ++i) w += Advance(line[i], i + 1 < line.size() ? line[i + 1] : 0, raster);
        return w * unit;
    };
    const float maxWidth = rectMax.x - rectMin.x;
    std::vector<std::vector<int>> lines(1);
    for (const int c : codepoints) {
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        std::vector<int>& line = lines.back();
        line.push_back(c);
        if (maxWidth <= 0.0f || width(line) <= maxWidth) continue;
        // Breaks at the last space, which is dropped: if "ab cd" becomes too wide at the d, the
        // lines are "ab" and "cd". A word without a space before it stays whole and may overrun
        // the width.
        const auto space = std::find(line.rbegin(), line.rend(), ' ');
        if (space == line.rend() || space.base() - 1 == line.begin()) continue;
        std::vector<int> rest(space.base(), line.end());
        line.erase(space.base() - 1, line.end());
        lines.push_back(std::move(rest));
    }

    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font_->info, &ascent, &descent, &gap);
    const float vscale = stbtt_ScaleForPixelHeight(&font_->info, static_cast<float>(raster)) * unit;
    const float lineHeight = static_cast<float>(ascent - descent + gap) * vscale;
    // The gap belongs between lines, so the one after the last line is taken off before centring.
    const float blockHeight = static_cast<float>(lines.size()) * lineHeight - static_cast<float>(gap) * vscale;
    const glm::vec2 centre = (rectMin + rectMax) * 0.5f;
    float baseline = centre.y + blockHeight * 0.5f - static_cast<float>(ascent) * vscale;
    for (const auto& line : lines) {
        float pen = centre.x - width(line) * 0.5f;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (const Glyph* glyph = GlyphOf(line[i], raster); glyph && glyph->size.x > 0.0f) {
                // Glyph offsets run downwards and layout runs upwards, hence the subtraction: an
                // offset of -12 puts the top 12 raster pixels above the baseline.
                const glm::vec2 topLeft{pen + glyph->offset.x * unit, baseline - glyph->offset.y * unit};
                // The quad's min is its bottom left, but uvMin is the glyph's top left, so the
                // lower y goes with the larger v.
                quads.push_back({{topLeft.x, topLeft.y - glyph->size.y * unit},
                                 {topLeft.x + glyph->size.x * unit, topLeft.y},
                                 glyph->atlas / static_cast<float>(kSize),
                                 (glyph->atlas + glyph->size) / static_cast<float>(kSize)});
            }
            pen += Advance(line[i], i + 1 < line.size() ? line[i + 1] : 0, raster) * unit;
        }
        baseline -= lineHeight;
    }
    return quads;
}

}  // namespace kestro::engine

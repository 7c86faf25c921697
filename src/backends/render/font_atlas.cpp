/*
 * Turns text into textured quads, with glyph outlines drawn on demand into one shared
 * single-channel sheet. Layout is the way in: it takes the shaped and fitted lines from a store,
 * makes sure their glyphs are in the sheet, and places a quad for each. Glyphs of faces without
 * usable outlines become textures of their own instead. The sheet's owner polls for changes to
 * know when to upload it again. Clearing the sheet reuses its space, so quads made before that no
 * longer match its contents.
 */
#include "kestro/backends/render/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "kestro/backends/text/text_lines.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/graphics/image_codec.h"

namespace kestro::backends::render {

using backends::text::PlacedGlyph;

namespace {

constexpr int kMaxRasterSize = 128;  // larger text is drawn from glyphs of this size, scaled
// An empty pixel right of and below each glyph keeps filtering from picking up its neighbour.
constexpr int kPadding = 1;
// Texts laid out and kept at once; past it the store starts afresh (texts that change every
// frame, such as a counter, would otherwise pile up).
constexpr std::size_t kKeptTexts = 512;

}  // namespace

// stb_truetype keeps a pointer to the font's bytes instead of a copy, so the shaper's bytes must
// stay in place as long as the face is used.
struct FontAtlas::Face {
    stbtt_fontinfo info{};
    bool outlines = false;  // stb_truetype draws it; otherwise its glyphs are pictures
};

FontAtlas::FontAtlas() : pixels_(static_cast<std::size_t>(kSize) * kSize, 0) {}
FontAtlas::~FontAtlas() = default;

// Each call adds a face to those already loaded. On failure no face is added here, and the texts
// and glyphs kept so far stay as they are.
bool FontAtlas::Load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool empty = bytes.empty();
    if (empty || !shaper_.AddFace(std::move(bytes))) {
        if (error) *error = "cannot load the font " + file.string() + (empty ? " (missing or empty)" : "");
        return false;
    }
    const int index = shaper_.faceCount() - 1;
    auto face = std::make_unique<Face>();
    if (!shaper_.HasPictures(index)) {
        const std::vector<std::uint8_t>& data = shaper_.bytes(index);
        const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
        face->outlines = offset >= 0 && stbtt_InitFont(&face->info, data.data(), offset);
    }
    // Added for picture fonts as well: a face's index here has to equal its index in the shaper,
    // because placed glyphs carry that number.
    faces_.push_back(std::move(face));
    // The kept texts were shaped without the new face, which may supply glyphs they lacked.
    laid_.clear();
    Clear();
    return true;
}

// Reading resets the flag, so only one user of the sheet can rely on it.
bool FontAtlas::TakeChanged() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

void FontAtlas::Clear() {
    glyphs_.clear();
    std::fill(pixels_.begin(), pixels_.end(), 0);
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    changed_ = true;
}

// Finds the glyph in the sheet or draws it there, and returns null when the sheet has no room. The
// pointer must not be kept across Clear.
const FontAtlas::Glyph* FontAtlas::GlyphOf(int face, unsigned id, int rasterSize) {
    const auto key = std::make_tuple(face, id, rasterSize);
    if (const auto found = glyphs_.find(key); found != glyphs_.end()) return &found->second;
    const stbtt_fontinfo& info = faces_[face]->info;
    // Pixels per font unit: at 32 pixels and 2000 units to the line, a stem of 100 units becomes
    // 1.6 pixels wide.
    const float scale = static_cast<float>(rasterSize) / shaper_.metrics(face).lineUnits;
    const int glyph = static_cast<int>(id);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    const int width = x1 - x0;
    const int height = y1 - y0;
    // Glyphs fill a shelf from left to right, and a new shelf starts below the tallest glyph of
    // the last. After a glyph 10 wide and 12 high at the origin, the next goes to x = 11, and the
    // next shelf to y = 13.
    if (shelfX_ + width + kPadding > kSize) {
        shelfY_ += shelfHeight_ + kPadding;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + height + kPadding > kSize) return nullptr;
    // A blank glyph such as a space has nothing to draw but still gets an entry, so it is found at
    // once next time.
    if (width > 0 && height > 0)
        stbtt_MakeGlyphBitmap(&info, &pixels_[static_cast<std::size_t>(shelfY_) * kSize + shelfX_], width, height,
                              kSize, scale, scale, glyph);
    Glyph entry;
    // Measured from the pen with y pointing down, so the top of a glyph that rises above the
    // baseline has a negative y.
    entry.offset = {static_cast<float>(x0), static_cast<float>(y0)};
    entry.size = {static_cast<float>(width), static_cast<float>(height)};
    entry.atlas = {static_cast<float>(shelfX_), static_cast<float>(shelfY_)};
    shelfX_ += width + kPadding;
    shelfHeight_ = std::max(shelfHeight_, height);
    changed_ = true;
    return &glyphs_.emplace(key, entry).first->second;
}

const std::shared_ptr<engine::Texture>& FontAtlas::PictureOf(int face, unsigned id) {
    const auto key = std::make_pair(face, id);
    if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    const std::vector<std::uint8_t> png = shaper_.Picture(face, id);
    std::string why;
    auto picture = png.empty() ? nullptr : platform::DecodeImage(png, &why);
    if (!png.empty() && !picture)
        engine::LogWarning("FontAtlas: glyph " + std::to_string(id) + " does not decode: " + why);
    // A null picture is stored too, so that a glyph that does not decode is tried and reported
    // only once.
    return pictures_.emplace(key, std::move(picture)).first->second;
}

// Positions are relative to the centre of the box with y up, so the same text in a box moved
// elsewhere is found again. The result must be used before the next call, which may empty the
// store.
const FontAtlas::Laid& FontAtlas::LaidOut(const std::string& text, int size, glm::vec2 box) {
    // The text goes last, after a line break that the numbers cannot contain, so two different
    // requests never share a key.
    std::string key = std::to_string(size) + ' ' + std::to_string(box.x) + ' ' + std::to_string(box.y) + '\n' + text;
    if (const auto found = laid_.find(key); found != laid_.end()) return found->second;
    if (laid_.size() >= kKeptTexts) laid_.clear();
    const backends::text::FaceMetrics& main = shaper_.metrics(0);
    const float lineHeight = 1.0f + main.lineGap;
    const backends::text::FittedLines fitted = backends::text::FitLines(shaper_.Shape(text), static_cast<float>(size),
                                                                        box, lineHeight);
    Laid laid;
    laid.scale = fitted.size;
    // The gap lies between lines only, so the last one is taken off. Two lines at size 10 with a
    // gap of 0.2 give (2 * 1.2 - 0.2) * 10 = 22; with an ascent of 0.8 the baselines fall at 11 -
    // 8 = 3 and 3 - 12 = -9.
    const float block = (static_cast<float>(fitted.lines.size()) * lineHeight - main.lineGap) * fitted.size;
    float baseline = block * 0.5f - main.ascent * fitted.size;
    for (const backends::text::TextLine& line : fitted.lines) {
        const float left = -line.width * fitted.size * 0.5f;
        for (const PlacedGlyph& glyph : line.glyphs)
            laid.glyphs.push_back({glyph.face, glyph.id, glm::vec2(left, baseline) + glyph.pen * fitted.size});
        baseline -= lineHeight * fitted.size;
    }
    return laid_.emplace(std::move(key), std::move(laid)).first->second;
}

std::vector<GlyphQuad> FontAtlas::Layout(const std::string& text, int size, glm::vec2 rectMin, glm::vec2 rectMax) {
    std::vector<GlyphQuad> quads;
    if (faces_.empty() || size <= 0) return quads;
    const Laid& laid = LaidOut(text, size, rectMax - rectMin);
    // Rounding to whole sizes lets nearly equal sizes share glyphs, and unit makes up the
    // difference: a scale of 200 is drawn from glyphs of 128, enlarged by 1.5625. The lower limit
    // of 1 keeps the division below from dividing by zero.
    const int raster = std::clamp(static_cast<int>(std::lround(laid.scale)), 1, kMaxRasterSize);
    const float unit = laid.scale / static_cast<float>(raster);

    // Rasterise every glyph first; if the atlas fills up on the way, start it afresh once so
    // that all glyphs of this text sit in the same atlas.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool full = false;
        for (const PlacedGlyph& glyph : laid.glyphs)
            if (faces_[glyph.face]->outlines && !GlyphOf(glyph.face, glyph.id, raster)) full = true;
        if (!full) break;
        Clear();
    }

    const glm::vec2 centre = (rectMin + rectMax) * 0.5f;
    for (const PlacedGlyph& placed : laid.glyphs) {
        const glm::vec2 pen = centre + placed.pen;
        if (!faces_[placed.face]->outlines) {
            if (const auto& picture = PictureOf(placed.face, placed.id)) {
                const backends::text::GlyphBox box = shaper_.Box(placed.face, placed.id);
                quads.push_back(
                    {pen + box.min * laid.scale, pen + box.max * laid.scale, {0.0f, 0.0f}, {1.0f, 1.0f}, picture});
            }
            continue;
        }
        // The sheet is not cleared in this loop, so the quads agree with each other. A text too
        // large for an empty sheet loses the glyphs that find no room.
        const Glyph* glyph = GlyphOf(placed.face, placed.id, raster);
        if (!glyph || glyph->size.x <= 0.0f) continue;
        // Turns the offset from y down to y up: a glyph whose top is at -20 starts 20 units above
        // the pen.
        const glm::vec2 topLeft{pen.x + glyph->offset.x * unit, pen.y - glyph->offset.y * unit};
        quads.push_back({{topLeft.x, topLeft.y - glyph->size.y * unit},
                         {topLeft.x + glyph->size.x * unit, topLeft.y},
                         glyph->atlas / static_cast<float>(kSize),
                         (glyph->atlas + glyph->size) / static_cast<float>(kSize),
                         nullptr});
    }
    return quads;
}

}  // namespace kestro::backends::render

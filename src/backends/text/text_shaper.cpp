/*
 * Shapes UTF-8 text with HarfBuzz and FriBidi over an ordered list of faces. Shape splits the text
 * at line feeds, has FaceFor choose a face for each code point, computes the embedding levels, and
 * passes each stretch of equal level and face to ShapeRun, which appends a run to its paragraph.
 * Font units are divided by the face's lineUnits on the way out, so glyphs of different faces
 * share one scale. Faces must be added before shaping, and their order is their priority.
 */
#include "kestro/backends/text/text_shaper.h"

#include <fribidi.h>
#include <hb-ot.h>
#include <hb.h>

#include "kestro/platform/engine/utf8.h"

namespace kestro::backends::text {
namespace {

// Code points that belong to the letter before them and must stay in its face: joiners,
// variation selectors, skin tones, tags.
bool JoinsPrevious(char32_t c) {
    return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || c == 0x20E3;
}

// Pictographs drawn as emoji by default, and any letter asked for as one (followed by U+FE0F):
// a colour face goes first for them, though a text face may have a plain glyph too.
bool WantsPicture(char32_t c, char32_t next) { return (c >= 0x1F000 && c <= 0x1FAFF) || next == 0xFE0F; }

}  // namespace

struct TextShaper::Face {
    // The blob points into these bytes without copying them, so they must stay unchanged while the
    // face lives. The destructor's body runs before members are destroyed, so the blob is released
    // first.
    std::vector<std::uint8_t> bytes;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    FaceMetrics metrics;
    bool pictures = false;

    ~Face() {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
    // Glyph 0 is the font's missing-glyph shape, so it does not count as having the letter.
    bool Has(char32_t c) const {
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0;
    }
};

// Defined here, where Face is complete, because the vector of unique_ptr has to be able to delete
// it.
TextShaper::TextShaper() = default;
TextShaper::~TextShaper() = default;

bool TextShaper::AddFace(std::vector<std::uint8_t> bytes) {
    auto face = std::make_unique<Face>();
    face->bytes = std::move(bytes);
    face->blob = hb_blob_create(reinterpret_cast<const char*>(face->bytes.data()),
                                static_cast<unsigned>(face->bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face->face = hb_face_create(face->blob, 0);
    // HarfBuzz makes an empty face rather than failing on bytes it cannot read, so the glyph count
    // is the test. The font is still null on this return, which its destroy function accepts.
    if (hb_face_get_glyph_count(face->face) == 0) return false;
    face->font = hb_font_create(face->face);
    hb_font_extents_t extents{};
    hb_font_get_h_extents(face->font, &extents);
    // The descender is normally negative: 800 and -200 give 1000 units and an ascent of 0.8.
    const float units = static_cast<float>(extents.ascender - extents.descender);
    if (units <= 0.0f) return false;
    face->metrics = {static_cast<float>(extents.ascender) / units, static_cast<float>(extents.line_gap) / units, units};
    face->pictures = hb_ot_color_has_png(face->face);
    faces_.push_back(std::move(face));
    return true;
}

int TextShaper::faceCount() const { return static_cast<int>(faces_.size()); }
// The accessors do not check the index: it must be from 0 to faceCount() - 1.
const FaceMetrics& TextShaper::metrics(int face) const { return faces_[face]->metrics; }
const std::vector<std::uint8_t>& TextShaper::bytes(int face) const { return faces_[face]->bytes; }
bool TextShaper::HasPictures(int face) const { return faces_[face]->pictures; }

// The PNG is copied out before the blob reference, which the caller owns, is given back. A glyph
// without a picture yields an empty blob and so an empty vector.
std::vector<std::uint8_t> TextShaper::Picture(int face, unsigned glyph) const {
    hb_blob_t* blob = hb_ot_color_glyph_reference_png(faces_[face]->font, glyph);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    std::vector<std::uint8_t> png(data, data + length);
    hb_blob_destroy(blob);
    return png;
}

GlyphBox TextShaper::Box(int face, unsigned glyph) const {
    hb_glyph_extents_t e{};
    if (!hb_font_get_glyph_extents(faces_[face]->font, glyph, &e)) return {};
    // HarfBuzz measures height downwards from the top, so it is normally negative: a bearing of
    // 700 and a height of -900 at 1000 units give y from -0.2 to 0.7.
    const float units = faces_[face]->metrics.lineUnits;
    return {{e.x_bearing / units, (e.y_bearing + e.height) / units},
            {(e.x_bearing + e.width) / units, e.y_bearing / units}};
}

// Tries the previous face for joining code points, then picture faces for emoji, then all faces in
// order. Returns -1 when none has the letter.
int TextShaper::FaceFor(char32_t codepoint, char32_t next, int previous) const {
    if (JoinsPrevious(codepoint) && previous >= 0) return previous;
    if (WantsPicture(codepoint, next))
        for (int i = 0; i < faceCount(); ++i)
            if (faces_[i]->pictures && faces_[i]->Has(codepoint)) return i;
    for (int i = 0; i < faceCount(); ++i)
        if (faces_[i]->Has(codepoint)) return i;
    return -1;
}

void TextShaper::ShapeRun(ShapedParagraph& paragraph, int begin, int end, int level, int face) const {
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole paragraph goes in as context, so letters join across a change of face.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(paragraph.text.data()),
                        static_cast<int>(paragraph.text.size()), static_cast<unsigned>(begin), end - begin);
    hb_buffer_set_direction(buffer, level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Fills in script and language from the letters; the direction set above is kept.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(faces_[face]->font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const float units = faces_[face]->metrics.lineUnits;
    // A right-to-left buffer comes back in left-to-right drawing order, as ShapedRun needs.
    // Cluster values count from the start of the whole paragraph, not from `begin`, and line
    // breaking relies on that.
    ShapedRun run;
    run.level = level;
    for (unsigned i = 0; i < count; ++i)
        run.glyphs.push_back({face,
                              infos[i].codepoint,
                              positions[i].x_advance / units,
                              {positions[i].x_offset / units, positions[i].y_offset / units},
                              static_cast<int>(infos[i].cluster)});
    hb_buffer_destroy(buffer);
    paragraph.runs.push_back(std::move(run));
}

std::vector<ShapedParagraph> TextShaper::Shape(const std::string& utf8) const {
    // There is one paragraph more than there are line feeds: an empty text gives one empty
    // paragraph, "a\n" gives two.
    std::vector<ShapedParagraph> paragraphs(1);
    for (const char32_t c : engine::DecodeUtf8(utf8)) {
        if (c == U'\n') paragraphs.emplace_back();
        else paragraphs.back().text.push_back(c);
    }
    if (faces_.empty()) return paragraphs;
    for (ShapedParagraph& paragraph : paragraphs) {
        std::u32string& text = paragraph.text;
        const int length = static_cast<int>(text.size());
        if (length == 0) continue;
        std::vector<int> faceOf(length);
        for (int i = 0, previous = -1; i < length; ++i) {
            int face = FaceFor(text[i], i + 1 < length ? text[i + 1] : 0, previous);
            if (face < 0) {
                // Replaced in the text itself, one for one, so indexes stay valid and the levels
                // below are computed from what is shaped. If no face has the replacement either,
                // face 0 draws its missing-glyph shape.
                text[i] = engine::kReplacementCharacter;
                face = FaceFor(engine::kReplacementCharacter, 0, -1);
            }
            faceOf[i] = previous = face < 0 ? 0 : face;
        }
        std::vector<FriBidiCharType> types(length);
        std::vector<FriBidiBracketType> brackets(length);
        std::vector<FriBidiLevel> levels(length, 0);
        const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
        fribidi_get_bidi_types(chars, length, types.data());
        fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
        // The neutral start lets the first strongly directional letter decide the paragraph's
        // direction. A result of 0 means failure, and the whole paragraph is then treated as left
        // to right.
        FriBidiParType direction = FRIBIDI_PAR_ON;
        if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()))
            std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
        // With one level and faces 0 0 1 0, this makes three runs: 0-2, 2-3 and 3-4.
        for (int begin = 0; begin < length;) {
            int end = begin + 1;
            while (end < length && levels[end] == levels[begin] && faceOf[end] == faceOf[begin]) ++end;
            ShapeRun(paragraph, begin, end, levels[begin], faceOf[begin]);
            begin = end;
        }
    }
    return paragraphs;
}

}  // namespace kestro::backends::text

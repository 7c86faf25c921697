#pragma once

namespace kestro {

// Marker kinds of the vocabulary. The feed carries the kind as the text trackable_type;
// nothing converts between the two.
enum class TrackableType { Image = 0, Video = 1, Website = 2 };

}  // namespace kestro

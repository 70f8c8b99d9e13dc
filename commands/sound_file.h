// A sound file written whole or not at all, through libsndfile: WAV or FLAC
// by the name's extension, 24 bits, stereo.
#pragma once

#include <string>
#include <vector>

namespace tw {

// ".wav" or ".flac", in any case: true when `path` names one.
bool sound_file_name(const std::string& path);

// `frames` stereo samples, interleaved, into `path`: the old file there is
// replaced only once the new one is whole. False with one line in `error`.
bool write_sound_file(const std::string& path, const std::vector<float>& interleaved, int rate,
                      std::string& error);

} // namespace tw

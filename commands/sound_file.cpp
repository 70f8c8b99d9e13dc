/*
 * Encodes stereo float samples as 24-bit WAV or FLAC in memory, then puts the finished bytes on
 * disk in one step. libsndfile does the encoding and reaches the buffer through the mem_
 * callbacks, which share one Memory as their user pointer. The order matters: the encoder has to
 * be closed before the buffer is complete, and only then does it go to safe_write. A failure while
 * encoding therefore leaves the file at the path untouched.
 */
#include "commands/sound_file.h"

#include "pc/safe_write.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sndfile.h>

namespace tw {

namespace {

// The extension in lower case with its dot, or "" for none. A dot before the last slash belongs to
// a folder: "takes.d/out" has no extension.
std::string extension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    return ext;
}

// The file's bytes, made in memory so that it reaches the disk as a save
// does (pc/safe_write.h).
struct Memory {
    std::vector<unsigned char> bytes;
    // The position shared by reads, writes and seeks; it may lie past the end of bytes.
    sf_count_t at = 0;
};

sf_count_t mem_length(void* user) {
    return sf_count_t(static_cast<Memory*>(user)->bytes.size());
}

sf_count_t mem_seek(sf_count_t offset, int whence, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? m.at
                                                 : sf_count_t(m.bytes.size());
    // A seek before the start is refused and leaves the position as it was. One past the end is
    // allowed, and a later write fills the gap with zeros.
    if (base + offset < 0) return -1;
    m.at = base + offset;
    return m.at;
}

sf_count_t mem_read(void* ptr, sf_count_t count, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    const sf_count_t have = std::max<sf_count_t>(0, sf_count_t(m.bytes.size()) - m.at);
    const sf_count_t n = std::min(count, have);
    if (n > 0) std::memcpy(ptr, m.bytes.data() + m.at, std::size_t(n));
    m.at += n;
    return n;
}

sf_count_t mem_write(const void* ptr, sf_count_t count, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    // Grows only when the write passes the end: with 100 bytes, 4 written at 98 make 102, while 4
    // written at 4 replace what is there. The second case lets the encoder go back and complete
    // its header.
    if (sf_count_t(m.bytes.size()) < m.at + count) m.bytes.resize(std::size_t(m.at + count));
    std::memcpy(m.bytes.data() + m.at, ptr, std::size_t(count));
    m.at += count;
    return count;
}

sf_count_t mem_tell(void* user) {
    return static_cast<Memory*>(user)->at;
}

} // namespace

bool sound_file_name(const std::string& path) {
    const std::string ext = extension(path);
    return ext == ".wav" || ext == ".flac";
}

bool write_sound_file(const std::string& path, const std::vector<float>& interleaved, int rate,
                      std::string& error) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    // Any extension but .flac gives WAV, so callers check the name with sound_file_name first or
    // add .wav themselves.
    info.format = (extension(path) == ".flac" ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_24;
    SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, mem_write, mem_tell};
    Memory memory;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (!f) {
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Samples at full scale become the largest 24-bit value, not a wrapped one.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // A frame is one left and one right sample: 96000 floats are 48000 frames.
    const sf_count_t frames = sf_count_t(interleaved.size() / 2);
    const sf_count_t written = sf_writef_float(f, interleaved.data(), frames);
    // The text is copied before sf_close, after which f can no longer be asked.
    const std::string why = written == frames ? "" : sf_strerror(f);
    sf_close(f);
    if (written != frames) {
        error = path + ": " + why;
        return false;
    }
    if (!safe_write(path.c_str(), memory.bytes.data(), memory.bytes.size())) {
        // An errno of 0 is taken to mean that the file was refused without a system error.
        error = "cannot write " + path + ": " +
                (errno ? std::strerror(errno) : "not a file that may be replaced");
        return false;
    }
    return true;
}

} // namespace tw

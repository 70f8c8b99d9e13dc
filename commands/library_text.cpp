/*
 * Turns a library patch into text, for people as one line and for programs as one JSON object.
 * Names and tags go through shown() in the first and json_string() in the second, so a line feed
 * in a name cannot split the output line. patch_json() joins the object by hand from these pieces
 * and so places each comma itself.
 */
#include "commands/library_text.h"

#include "patchlib/patch_text.h"

#include <cstdio>

namespace tw {

std::string json_string(const std::string& bytes) {
    const std::string text = as_utf8(bytes);
    std::string out = "\"";
    // Unsigned, so that the bytes of a UTF-8 character, 0x80 and up, are not negative where char
    // is signed and do not pass for control characters below 0x20.
    for (unsigned char ch : text) {
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (ch < 0x20 || ch == 0x7F) {
                char u[8];
                std::snprintf(u, sizeof u, "\\u%04x", ch);
                out += u;
            } else {
                out += char(ch);
            }
        }
    }
    return out + "\"";
}

std::string json_field(const char* key, const std::string& text) {
    std::string j = "\"" + std::string(key) + "\":" + json_string(text);
    // The second field appears only when the conversion changed the text, so its presence tells a
    // reader that the plain field does not hold the exact bytes. The key goes in unescaped and
    // must need no escaping.
    if (as_utf8(text) != text)
        j += ",\"" + std::string(key) + "_escaped\":" + json_string(escaped_bytes(text));
    return j;
}

std::string body_hex(const PatchBody& body) {
    std::string out;
    char h[3];
    for (std::uint8_t b : body) {
        std::snprintf(h, sizeof h, "%02X", b);
        out += h;
    }
    return out;
}

std::string patch_line(const LibraryPatch& p) {
    std::string tags;
    for (const std::string& t : p.tags)
        tags += (tags.empty() ? "" : " ") + shown(t);
    const PatchBody& b = p.body;
    const int chorus = parameter_value(b, 16);
    // A byte is 255 at most, so the seven numbers and the words come to under 60 characters.
    char summary[128];
    // The sliders that shape a sound most: the filter, its envelope amount, the envelope.
    std::snprintf(summary, sizeof summary, "cutoff %d res %d env %d ADSR %d %d %d %d chorus %s",
                  b[5], b[6], b[7], b[11], b[12], b[13], b[14],
                  chorus == 0   ? "off"
                  : chorus == 1 ? "1"
                                : "2");
    return std::to_string(p.id) + "  " + shown(p.name) + "  [" + tags + "]" +
           (p.favourite ? " *" : "") + "  " + std::to_string(p.places) +
           (p.places == 1 ? " place" : " places") + "  " + summary +
           (p.lineage ? "  (" + lineage_text(*p.lineage) + ")" : "");
}

std::string patch_json(const LibraryPatch& p) {
    std::string j =
        "{\"id\":" + std::to_string(p.id) + "," + json_field("name", p.name) + ",\"tags\":[";
    for (std::size_t k = 0; k < p.tags.size(); ++k)
        j += (k ? "," : "") + json_string(p.tags[k]);
    j += "],\"favourite\":";
    j += p.favourite ? "true" : "false";
    j += "," + json_field("note", p.note) + ",\"places\":" + std::to_string(p.places) +
         ",\"body\":\"" + body_hex(p.body) + "\",\"sources\":[";
    for (std::size_t k = 0; k < p.sources.size(); ++k) {
        const PatchPlace& s = p.sources[k];
        j += k ? ",{" : "{";
        // A received patch has a port and no file; the others have a file with either a slot or an
        // offset. A reader tells the kinds apart by which keys are there.
        if (s.kind == PatchPlace::received) {
            j += json_field("port", s.port);
        } else {
            j += json_field("file", s.file);
            j += s.kind == PatchPlace::in_slot ? ",\"slot\":\"" + slot_name(s.slot) + "\""
                                               : ",\"offset\":" + std::to_string(s.offset);
        }
        j += ",\"time\":" + std::to_string(s.time) + "}";
    }
    j += "]";
    if (p.lineage) {
        // A patch made here: its parents (0 for one no longer in the library) and how.
        const PatchLineage& l = *p.lineage;
        j += ",\"parents\":[" + std::to_string(l.first);
        if (l.how != PatchLineage::variation) j += "," + std::to_string(l.second);
        j += "],\"made\":" + json_string(lineage_text(l));
    }
    return j + "}";
}

} // namespace tw

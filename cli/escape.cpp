/*
 * Escapes text for one-line output by walking it one UTF-8 sequence at a time. Utf8Sequence
 * decides whether the bytes at a position form a valid code point. Escape then turns each control,
 * separator, invalid byte and, when asked, each backslash or quote into an escape, and copies
 * every other sequence unchanged. IsUtf8 uses the same decoder, while the percent and URI encoders
 * work byte by byte.
 */
#include "cli/escape.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at `at` and its code point; 0 when the byte
// there does not start one (a stray continuation, an overlong form, a surrogate, a cut end).
size_t Utf8Sequence(std::string_view text, size_t at, uint32_t& codePoint) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t lowest = 0;
    // Leads 0xC0 and 0xC1 are excluded because any two-byte form starting with them is overlong;
    // leads from 0xF5 up would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, lowest = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, lowest = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, lowest = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; it is never read past the end.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, below the 0x800 a three-byte form needs, so it is rejected
    // as overlong; ED A0 80 decodes to U+D800, a surrogate, and is rejected too.
    if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

std::string Hex(const char* format, uint32_t value) {
    char text[12];
    snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    return text;
}

std::string Escape(std::string_view text, bool backslashes, bool quotes) {
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = Utf8Sequence(text, at, codePoint);
        // An invalid byte is escaped on its own and the scan moves on by one, so a bad lead does
        // not swallow the bytes after it.
        if (length == 0) {
            escaped += Hex("\\x%02x", static_cast<uint8_t>(text[at++]));
            continue;
        }
        if (codePoint == '\n') {
            escaped += "\\n";
        } else if (codePoint == '\r') {
            escaped += "\\r";
        } else if (codePoint == '\t') {
            escaped += "\\t";
        } else if (codePoint < 0x20 || codePoint == 0x7F) {
            escaped += Hex("\\x%02x", codePoint);
        } else if ((codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029) {
            escaped += Hex("\\u%04x", codePoint);
        } else if ((backslashes && codePoint == '\\') || (quotes && codePoint == '"')) {
            escaped += '\\';
            escaped += static_cast<char>(codePoint);
        } else {
            escaped.append(text.substr(at, length));
        }
        at += length;
    }
    return escaped;
}

bool Unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string EscapeForLine(std::string_view text) { return Escape(text, true, false); }

std::string EscapeControls(std::string_view text) { return Escape(text, false, false); }

std::string QuoteForLine(std::string_view name) { return "\"" + Escape(name, true, true) + "\""; }

bool IsUtf8(std::string_view text) {
    uint32_t codePoint = 0;
    // Empty text counts as UTF-8; the loop stops at the first invalid sequence.
    for (size_t at = 0, length = 0; at < text.size(); at += length)
        if ((length = Utf8Sequence(text, at, codePoint)) == 0) return false;
    return true;
}

std::string PercentEncodeBytes(std::string_view bytes) {
    std::string encoded;
    for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        // Example: the bytes a, % and a newline become a%25%0A; printable ASCII other than '%'
        // stays as it is.
        encoded += byte < 0x20 || byte >= 0x7F || c == '%' ? Hex("%%%02X", byte) : std::string(1, c);
    }
    return encoded;
}

std::string FileUri(std::string_view path) {
    std::string uri = !path.empty() && path[0] == '/' ? "file://" : "";
    for (char c : path)
        uri += Unreserved(c) || c == '/' ? std::string(1, c) : Hex("%%%02X", static_cast<uint8_t>(c));
    return uri;
}

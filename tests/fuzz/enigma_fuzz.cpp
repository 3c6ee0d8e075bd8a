// Fuzz entry point for the Enigma string operations: any bytes, read as the text of a staff
// name or an expression, must be trimmed, split into commands and components, and give
// the font in force at their end without a crash, a hang, a leak or a broken promise.
#include <cstddef>
#include <cstdint>
#include <string>

#include "finaleframework/core/fcstring.h"
#include "host/simulated_host.h"

namespace {

void Check(bool promise) {
    if (!promise) __builtin_trap();
}

// One host for the process: the plug-in binds its functions once. Font numbers 0 to 3 are
// known, so that "^font(FontN)" reaches the host both ways.
SimulatedHost& Host() {
    static HostDocument document;
    static SimulatedHost host = [] {
        for (const char* font : {"Maestro", "Jazz", "Times", "Broadway Copyist"}) document.FontNumber(font);
        return SimulatedHost(document);
    }();
    return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool installed = [] {
        Host().Install();
        return true;
    }();
    (void)installed;
    Host().ClearCalls();

    // The bytes up to the first zero are the text, as a C string holds it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* bytes = text.c_str();

    FCString string;
    string.SetCString(bytes);
    const int length = string.GetLength();
    Check(length == static_cast<int>(strlen(bytes)));
    Check(string.Equals(bytes) && string.StartsWith(""));
    for (int index = -1; index <= length + 1; index += 1 + length / 8) string.GetInt(index);
    string.IsCharacter(0, ",()");

    FCStrings* commands = string.CreateEnigmaStrings();
    Check(commands != nullptr);
    for (int i = 0; i < commands->GetCount(); ++i) {
        auto* command = static_cast<FCString*>(commands->GetItemAt(i));
        Check(command && command->IsCharacter(0, '^'));
        if (FCStrings* parts = command->CreateEnigmaComponents()) {
            for (int j = 0; j < parts->GetCount(); ++j) {
                auto* part = static_cast<FCString*>(parts->GetItemAt(j));
                Check(part && part->GetLength() > 0);
                for (int k = 0; k < part->GetLength(); ++k) Check(!part->IsCharacter(k, ",()"));
            }
            delete parts;
        }
    }
    delete commands;

    FCFontInfo* font = string.CreateLastFontInfo();
    Check(font && strnlen(font->_fontName, sizeof font->_fontName) < sizeof font->_fontName);
    delete font;

    string.TrimEnigmaTags();
    Check(string.GetLength() <= length);
    string.GetCString();
    // Appending past the trimmed end grows the storage as it must.
    for (int i = 0; i < 11; ++i) string.Append('x');
    Check(string.GetLength() <= length + 11 && string.GetItemAt(string.GetLength() - 1) == 'x');
    return 0;
}

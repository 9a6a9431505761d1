#pragma once

// The settings profile: every setting that survives a run is a string value in
// "tarvel.ini" in the current directory, under the application name "Tarvel". Reads and
// writes are safe from any thread; this part needs Qt Core only, so job threads use it too.

#include "platform/ProfileValues.h"

#include <array>
#include <cstddef>
#include <string>

// The longest value a read returns: callers read into 256-byte buffers.
constexpr int kMaxSettingLength = 255;

struct SettingDefault {
    const char *key;
    const char *value;
};

// Every key the program keeps, with the value a read gives when the key is absent.
inline constexpr auto kSettingDefaults = std::to_array<SettingDefault>({
    {"Server", ""},         {"WND_MAIN_POS", "0000,0000,0000,0000"},
    {"MAIN_BCOLOR", ""},    {"CLIENT_BCOLOR", ""},
    {"CLIENT_FCOLOR", ""},  {"CLIENT_FONT", ""},
    {"ARTICLE_BCOLOR", ""}, {"ARTICLE_FCOLOR", ""},
    {"ARTICLE_FONT", ""},   {"Printer", ""},
    {"RemoveList", "0"},    {"RemoveArticle", "0"},
    {"UudecodePath", ""},   {"ImagePath", ""},
    {"VideoPath", ""},      {"SoundPath", ""},
    {"TelnetPath", ""},     {"Tn3270Path", ""},
    {"FileText", ".TXT"},   {"FileImage", ".GIF"},
    {"FileVideo", ".AVI"},  {"FileSound", ".WAV"},
    {"FileBinary", ".BIN"}, {"FileDosBin", ".ZIP"},
    {"FileMacBin", ".HQX"}, {"FileUUENCODE", ".UUE"},
    {"SaveDir", ""},
});

// The table's default for key; "" for a key not in the table.
const char *DefaultSetting(const char *key);

// Opens "tarvel.ini" of the current directory, creating it when missing. A profile that
// cannot be opened is reported once on stderr; reads then give defaults and writes fail.
void OpenProfile();

// Syncs and closes the profile. Until the next OpenProfile reads give defaults.
void CloseProfile();

// Copies the stored value of key, or defaultValue when the key is absent, into buffer: at
// most bufferSize bytes including the terminating NUL, never cut inside a UTF-8 character.
// Returns the length copied. A key stored as "" reads back as "".
int ReadSetting(const char *key, char *buffer, const char *defaultValue, int bufferSize);

// The same, as a string of at most kMaxSettingLength bytes.
std::string ReadSetting(const char *key, const char *defaultValue);

// Stores value under key; nonzero on success. On failure logs "Profile Write Error" and
// the stored value stays what it was.
int WriteSetting(const char *key, const char *value);

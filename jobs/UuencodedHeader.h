#pragma once

// The header lines of a uuencoded file from a server, made harmless before a decoder reads
// them. The name and mode on a "begin" line are the server's choice; the decoder would
// create that name with that mode. Every line that begins with "begin" is taken for a
// header: the four forms the decoder knows are rewritten to a plain base name and a mode
// without execute or set-id bits, and any other form is refused, so that nothing a decoder
// might read differently from us reaches it. Free of Qt, so the fuzz harness builds it.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Header lines longer than this are refused: a real one names a file, and the rewrite keeps
// one line at a time in memory.
constexpr std::size_t kMaxHeaderLine = 4096;

enum class HeaderLine {
    Other,    // not a header: the line stays as it is
    Confined, // one of the four known forms, rewritten
    Refused,  // begins with "begin" but is no form we know
};

// Classifies `line` (given without its line end). For a known form, `confined` receives the
// rewritten line, also without a line end: the keyword as it was, the mode & 0666 in octal,
// and the name reduced to a plain base name (for the "-encoded" forms the name is base64:
// it is decoded, reduced and encoded again). `confined` is left alone otherwise.
HeaderLine ConfineHeaderLine(std::string_view line, std::string &confined);

enum class ConfineResult { Done, Refused, ReadFailed, WriteFailed };

// How much the rewrite reads at a time.
constexpr std::size_t kConfinePiece = 64 * 1024;

// Copies `in` to `out` piece by piece with every header line confined (and ended by "\n");
// all other bytes pass unchanged. Memory stays bounded whatever the length of the lines.
// Stops at the first refused header. Tests read in smaller pieces, to meet every boundary.
ConfineResult ConfineUuencodedStream(FILE *in, FILE *out, std::size_t piece = kConfinePiece);

// The same for the file at `path`, rewritten in place through a file beside it; the file is
// left as it was unless the result is Done.
ConfineResult ConfineUuencodedFile(const std::string &path);

// The base name a header's name is reduced to: its last path component, without control
// characters, with leading blanks dropped (the decoder skips them) and leading dots and "~"
// made "_" (no hidden files; the decoder expands "~user" to a home directory); "uudecoded"
// when nothing usable is left ("", ".", "..").
std::string PlainBaseName(std::string_view name);

// Standard base64 with padding, the form the "-encoded" headers use for names. Decoding is
// strict: false for anything the decoder would not take.
std::string EncodeBase64(std::string_view bytes);
bool DecodeBase64(std::string_view text, std::string &bytes);

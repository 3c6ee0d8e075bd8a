// An outcome as a worker process hands it to the tool: every field of the outcome, its
// findings, its boxes and what --fix made of it, byte for byte (names need not be UTF-8),
// in a compact form the tool reads back without building anything on the way. On small
// scores the tool takes in an outcome for every few hundred microseconds of a worker's work,
// on the core the workers need. Each function names every field through a structured
// binding: a struct that gains a field no longer compiles here until the field is carried.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/report.h"

// The outcome's bytes.
std::string EncodeOutcome(const FileOutcome& outcome);
// The outcome back; nothing when the bytes are cut short or are not an outcome's.
std::optional<FileOutcome> DecodeOutcome(std::string_view bytes);

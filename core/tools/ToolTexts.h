// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace corvale {

// Holds the fixed texts of the ping and tracer panes: a set of status lines for each tool, chosen
// by StatusTexts, and the message box texts.
enum class ToolKind
{
    Ping,
    Tracer
};

// The status line of a tool pane through a run.
struct ToolStatusTexts
{
    const char* ready;
    const char* resolving;
    const char* unresolved;
    const char* working;
    const char* socketInitFailed;
    const char* socketEventFailed;
};

// Filled by position, so the order must follow the struct's fields; as all are plain strings, a
// swapped pair would still compile.
inline constexpr ToolStatusTexts kPingStatus{
    "Ping: Ready",      "Ping: Trying to resolve...",          "Ping: unable to resolve",
    "Ping: working...", "Ping: Socket initialization failed!", "Ping: Socket event failed!",
};
inline constexpr ToolStatusTexts kTracerStatus{
    "Tracer: Ready",      "Tracer: Trying to resolve...",          "Tracer: unable to resolve",
    "Tracer: working...", "Tracer: Socket initialization failed!", "Tracer: Socket event failed!",
};
inline constexpr const char* kTracerDoneStatus = "Tracer: Done";
inline constexpr const char* kTracerCanceledStatus = "Tracer: canceled by operator";

inline const ToolStatusTexts& StatusTexts(ToolKind kind)
{
    // Both sets have static lifetime, so the returned reference can be kept.
    return kind == ToolKind::Ping ? kPingStatus : kTracerStatus;
}

// Message boxes of Start.
inline constexpr const char* kNoHostMessage = "IP address or hostname not entered!";
inline constexpr const char* kUnresolvedMessage = "Unable to resolve "; // followed by the text entered
// The line break puts the reason that OpenToolSocket appends on a line of its own.
inline constexpr const char* kSocketInitMessage = "Socket init. failed:\n";
inline constexpr const char* kSocketEventMessage = "Socket event failed:\n";

} // namespace corvale

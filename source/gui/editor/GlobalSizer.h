#pragma once

// The editor's size record: the display that holds the editor, the editor's
// size at its last layout and the size unit of that layout (editor width ×
// 0.0055). The editor owns one, writes it in its constructor and in every
// complete layout pass, and hands it by reference to its sections and panels,
// which may keep the reference for their lifetime; drawing and layout read
// the unit of their own editor instead (EditorContext::scaleOf). Message thread.
struct GlobalSizer
{
    float displayWidth = 0.0f;
    float displayHeight = 0.0f;
    float editorWidth = 0.0f;
    float editorHeight = 0.0f;
    float globalSize = 0.0f;
};

// Both columns of the editor split at the same height: the upper part takes
// 269 of every 430 pixels of a section.
inline constexpr double sectionUpperShare = 0.6255813953488372;

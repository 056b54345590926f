#pragma once

#include "parameters/MatrixConnection.h"

// One entry of a knob's list of the connections that target its parameter, as
// the right-click popup shows them. It keeps its own copy of the connection,
// taken under the matrix mutex, rather than a reference into the live array:
// the array changes on other threads (a voice rebuild, a preset load) and an
// element reference would dangle. The copy holds the same weak references, so
// a value that has gone reads as expired, and edits go through the matrix
// interface by the row id in connection.parentId.
struct ModulationDestination
{
    MatrixConnection connection;
};

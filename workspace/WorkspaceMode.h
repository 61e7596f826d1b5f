#pragma once

// Interaction mode of the workspace. A model's overlay takes the same values, and
// None for a model that is not selected.
enum class WorkspaceMode : int { Scale = 0, View = 1, Move = 2, Turn = 3, Object = 4, None = 5 };

#pragma once

class QLabel;

// Shows the active profile's layer height, raft and support on three labels (rich text).
void showProfileSummary(QLabel* resolution, QLabel* raft, QLabel* support);

/*
 * Sends nothing and reports false at once, whatever the window.
 */
#include "closerequest.h"

bool AskWindowManagerToClose(const QWidget&) { return false; }

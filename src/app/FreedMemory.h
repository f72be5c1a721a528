#pragma once

class QObject;

// The C library keeps what a window freed (a fill's temporary rows, the
// widgets of a window that closed) inside the program's heap for later
// use, and each database session keeps the pages it read. Each time a window
// has opened or closed, once the program is idle again, the sessions let go
// of their cached pages and (with the GNU C library) the free pages go back
// to the system. Nothing else changes.
void returnFreedMemoryAfterWindowChanges(QObject *application);

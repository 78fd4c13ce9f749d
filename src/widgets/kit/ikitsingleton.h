#pragma once

// Lifetime rules of the kit's singleton widgets. None lives in static storage: each is made
// on the heap on first use; one without a parent is deleted when the event loop ends, before
// the application object goes, and the owner of the singleton pointer clears it in the
// widget's destructor. GUI thread.

class QWidget;

// The main window once the application built it, else null.
QWidget *kitMainWindow();
// Deletes a parentless widget when the application's event loop ends.
void deleteWhenQuitting(QWidget *widget);

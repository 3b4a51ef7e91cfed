#pragma once

class QString;
class QWidget;

// Qt tells assistive technology of every name or description set, changed
// or not, and a view's inputs change far more often than its name (a
// language set again at every rebuild): these set only a new text.
void setAccessibleNameIfChanged(QWidget *widget, const QString &name);
void setAccessibleDescriptionIfChanged(QWidget *widget, const QString &description);

// Gives the views whose role Qt cannot tell from their class the role a
// screen reader needs: the status area is a status bar, and its run
// announcer a notification. Safe to call more than once.
void installAccessibleRoles();

#pragma once
// How the program (and the tests) put this library's dialogs behind the main
// view's dialog seams: register the layouts once, then fill the seams.

struct SFeatureDialogs;

// Registers the layouts of this library's dialogs (resources/ui/<Class>.ui)
// in the one layout registry; call once before the first dialog opens.
void RegisterDialogLayouts();

// Fills the seams this library serves; the others keep what they hold.
void FillFeatureDialogs(SFeatureDialogs& p_dialogs);

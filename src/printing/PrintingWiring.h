#pragma once
// How the program (and the tests) register this library's window layouts
// and fill the view's seams.

struct SFeatureDialogs;

// Registers the layouts of the print windows (resources/ui/<Class>.ui) in
// the one layout registry; call once before the first window opens.
void RegisterPrintingLayouts();

// Lets printed pages, PDF files and the preview show the 3D view while it
// runs; call once at start.
void RegisterPrinting3DPages();

// The legend window and legend printing behind the view's dialog seams.
void FillPrintingDialogs(SFeatureDialogs& p_dialogs);

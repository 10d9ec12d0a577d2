#pragma once
// Registers the layouts of this library's dialogs (resources/ui/<Name>.ui)
// in the one layout registry; call once before the first dialog opens.

void RegisterAppLayouts();

#pragma once

// Registers the compiled-in icons and pictures (resources/icons.csv). The resources live in a
// static library, so their registration must be pulled in by code that uses them. Idempotent;
// GUI thread.
void initKitResources();

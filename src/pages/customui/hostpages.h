#pragma once

class IDoccamera;
class IDocument;
class IPageHost;
class IScanner;
class IVisualizer;

// The four pages of a window, for the pages that reach one another; null for a null host or
// a page it lacks. The components see pages only as IBaseFrame (IPageHost::page).
IScanner *scannerOf(const IPageHost *host);
IDocument *documentOf(const IPageHost *host);
IVisualizer *visualizerOf(const IPageHost *host);
IDoccamera *doccameraOf(const IPageHost *host);

// Log trees: logger lines gathered into a tree instead of being written.
// Group-open and group-close lines nest the lines between them; warnings
// can be capped; the tree can be counted, pruned, rendered as indented text
// or XML, and fed back into the logger (GuLogger::Log for a tree).
//
//   GuTreeItemLog tree(u"Checks", true, nullptr); // the logger's callback now
//   ... lines logged meanwhile become its items ...
//   tree.ResetDefaultCallback(true);             // the old callback gets them all
#ifndef DUVURO_GUTREEITEMLOG_H
#define DUVURO_GUTREEITEMLOG_H

#include <cstddef>

#include "duvuro/gucrtallocator.h"
#include "duvuro/gulogger.h"
#include "duvuro/gustring.h"
#include "duvuro/gutreeitem.h"
#include "duvuro/gutypes.h"

class GuErrObj;

class DUVURO_API GuLoggerTreeItem {
public:
    // Level 0, empty text.
    GuLoggerTreeItem();
    GuLoggerTreeItem(unsigned char level, const GWCHAR* text);
    // The error's message at the level of its severity: information 0,
    // warning 1, anything else 2; without an error, level 2 and no text.
    explicit GuLoggerTreeItem(const GuErrObj* error);
    GuLoggerTreeItem(const GuLoggerTreeItem& other) = default;
    GuLoggerTreeItem& operator=(const GuLoggerTreeItem& other) = default;
    virtual ~GuLoggerTreeItem();

    // Same text unit for unit, same level and user pointer.
    bool operator==(const GuLoggerTreeItem& other) const;

    GuString m_strText;
    unsigned char m_nLevel;
    void* m_pUserData; // borrowed: the caller's
};

typedef GuTreeItemTempl<GuLoggerTreeItem, GuCRTAllocator> GuLoggerTreeItemBase;

class DUVURO_API GuTreeItemLog : public GuLoggerTreeItemBase {
public:
    // The logger argument is not used: a log tree always works with the
    // logger singleton.
    GuTreeItemLog(const GuLoggerTreeItem& item, GuTreeItemLog* parent, GuLogger* logger);
    explicit GuTreeItemLog(GuTreeItemLog* parent = nullptr, GuLogger* logger = nullptr);
    // A root holding text at level 0; the logger's callback at once when
    // setAsDefault is set.
    GuTreeItemLog(const GWCHAR* text, unsigned char setAsDefault, GuLogger* logger);
    // Copies the items (see GuTreeItemTempl) and the warning cap; a copy is
    // never the logger's callback, whatever the original is.
    GuTreeItemLog(const GuTreeItemLog& other);
    GuTreeItemLog& operator=(const GuTreeItemLog& other);
    // Gives the callback back first when this tree holds it.
    ~GuTreeItemLog() override;

    // New children; they are log trees themselves (without callback state),
    // so that the counts and renderings may be used on them.
    GuTreeItemLog* AddChild(unsigned char level, const GWCHAR* text);
    GuTreeItemLog* AddChild();
    using GuLoggerTreeItemBase::AddChild;

    // ---- the logger's callback -------------------------------------------------------------------
    // Every line queued from now on becomes an item, the first one a child
    // of this root. The callback found installed is kept and given back by
    // ResetDefaultCallback or the destructor, also when trees made the
    // callback one after another are destroyed in another order.
    void SetAsDefaultCallback();
    // When this tree is the callback: the kept callback is reinstalled and,
    // with logTree, the whole tree logged, so that callback receives it.
    void ResetDefaultCallback(unsigned char logTree);
    bool IsDefaultCallback() const;
    // Warnings beyond n - 1 are dropped, the nth replaced by "Skipping other
    // warnings..."; 0: no cap.
    void SetMaxWarningCount(size_t n) { m_nMaxWarningCount = n; }

    // ---- counting and pruning -------------------------------------------------------------------
    // Items of the subtree (this one included) at that level.
    size_t GetTypedChildrenItemsCount(unsigned char level) const;
    // Warnings, errors and fatal errors of the subtree.
    size_t CountWarningErrors() const;
    // Deletes the information items left without children (children first)
    // and counts the warnings, errors and fatal errors; with any, a level-0
    // root becomes a warning. The count.
    size_t RemoveInfos();

    // ---- rendering ------------------------------------------------------------------------------
    // Pre-order: each item's text after separator (between items) and indent
    // repeated by depth; null gives "\n" and two blanks. rootOnly: this item.
    GuString ToString(const GWCHAR* separator = nullptr, const GWCHAR* indent = nullptr,
                      unsigned char rootOnly = 0) const;
    // <Msg Type="info">text<Msg ...>child</Msg></Msg>: children inside
    // their parent's element, texts encoded by GuXMLTree::EncodeString.
    GuString ToXML(unsigned char rootOnly = 0) const;

    // The callback: takes every queued line into the tree.
    static void ItemLogProc(GuLogger* logger, void* tree);

private:
    GuLoggerTreeItemBase* Clone() const override;
    // The kept callback handed on to whichever tree kept this one, when this
    // one leaves the chain without being the installed callback.
    void LeaveCallbackChain();
    void TakeLine(const GuLogger::LogLine& line);

    GuLoggerCallback m_pfnSavedCallback;
    void* m_pSavedUserData;
    GuLoggerTreeItemBase* m_pCurrentItem; // borrowed: an item of this tree
    unsigned char m_bNest;
    size_t m_nMaxWarningCount;
    size_t m_nWarningCount;
    bool m_bInChain; // this tree's kept callback is still to be given back
};

#endif

// The document engine: a document is a tree of nodes (CIDEG) that runs its
// format, paint, event, commit, split, join and clipboard-copy phases
// through behaviours (CBehavior) held in layers (CLayer).  This header
// brings in every class of the engine and states, once for all of them,
// who owns what and in which order things go.  Every class of the engine,
// and every class built on it, keeps to these rules.
//
// OWNERSHIP
// An owner deletes what it owns; everybody else only refers to it.
//
//  1. The document (CCodexDoc) owns its root node, its layers, its undo
//     records, its selection, its caret, its dynamic menu tree (with the
//     menus the tool managers merged into it), the opened file and the
//     working copy.  A selection span stays listed in its layer while it is
//     attached (attaching a span lists it there); the document deletes it,
//     always before the layers go, and its destructor takes it out.
//  2. A layer owns the behaviours in its list; a behaviour is in at most
//     one layer.  RemoveBehavior only takes it out of the list; whoever takes
//     a behaviour out of its layer owns it from then on: the undo record
//     that recorded the removal (a span removed by the user) or the code
//     that then deletes it.  A context
//     listener that is merely detached stays in its layer.
//  3. An inner node owns its children, with two exceptions: the root owns
//     none (each page subtree belongs to the page adaptor that built it and
//     is deleted by it, the dynamic menu tree belongs to the document, and a
//     leaf that a behaviour put under the root belongs to that behaviour),
//     and no commit deletes a child of the root.  An inner node deletes its
//     children before it takes itself out of its parent, and they keep their
//     parent while they go (a dying word still reaches its document).  A
//     page owns its thumbnail.
//  4. A mark is owned by its span (the span's two marks are members), by
//     the document (the caret) or by the code that made it; never by the
//     leaf that lists it.  A copied leaf starts without marks.
//  5. A behaviour owns the objects in its owned-object list and its
//     accelerator table.  A leaf kind owns its content (texts, bitmaps,
//     strokes, pictures); lookup tables and storages are lent by the
//     working copy and never deleted by the engine.
//  6. A menu node (CIDEGINodeMenu) owns its children and its window-system
//     menu; every menu handle is destroyed once, by the node that holds it
//     (a node empties its own menu before its submenu nodes go).  Detach
//     hands the whole tree's handles to the caller.  The menus that GetMenu
//     and GetMenuPopup return belong to the caller, who destroys them.
//  7. A graphics context belongs to the pass that made it (it lives on that
//     pass's stack) and owns its graphics operations; it only refers to its
//     listeners and paint extensions.
//  8. The undo list owns its records; a record is taken out of the list
//     before it is deleted.  A record that holds a detached context listener
//     deletes it when it goes (a listener taken out of its layer is owned by
//     its records alone).
//
// REFERENCES THAT DO NOT OWN, AND WHY NONE OF THEM DANGLES
//  a. Node <-> behaviour.  Every pointer between a node and a behaviour, in
//     either direction (a node's observers, active behaviours and owner, a
//     page's capture owner, a leaf's marks and adaptor; a mark's leaf, an
//     adaptor's leaf, the node that lists a span, a listener's page), is a
//     link recorded on both sides (CBehavior::LinkNode).  Whichever of the
//     two is destroyed first tells the other (CIDEG::ForgetBehavior,
//     CBehavior::ForgetNode), which drops every pointer it holds to it.  So
//     nodes and behaviours may go in any order: a deleted leaf unsets the
//     marks in it, a deleted behaviour is out of every node list.  A class
//     that keeps such a pointer of its own links it and clears it in its
//     ForgetNode (or ForgetBehavior).
//  b. Walks.  Every phase walks snapshots of the behaviour lists it visits
//     (a join's walk over the observers of the node it deletes included); a
//     behaviour destroyed during a walk is skipped from then on
//     (CBehaviorWalk).  Children are walked with the next position taken
//     before each call.
//  c. Behaviour -> layer.  A behaviour's destructor takes it out of its
//     layer (nothing when it is out already; a tool manager does so while it
//     is still a manager, so its menus go with it); a layer takes each
//     behaviour out before deleting it.  A behaviour taken out of its layer
//     keeps its layer pointer, so its owner deletes it while the layer lives:
//     hence undo records go before layers (below).
//  d. Behaviour -> document: through its layer; the document outlives its
//     layers.  Node -> document: through the root.
//  e. Graphics-context lists: a commit that deletes a behaviour also takes
//     it out of the pass's listener and paint-extension lists.
//  f. Undo record <-> owner.  A context listener or a word that is
//     destroyed asks the document to delete every record that names it
//     (CCodexDoc::RemoveUndo, until none is left); each such record forgets
//     its owner first (CUndo::ForgetOwner), so it does not delete it again.
//  g. A tool manager's menu merged into the dynamic menu: the document keeps
//     the menu it merged and subtracts exactly that when the manager goes
//     (a manager being destroyed can no longer say what its menu was).
//     Likewise its toolbar: the frame's toolbar owns the buttons and images
//     merged into it and counts per command the toolbars that brought it;
//     the manager records what each merge brought into which toolbar, and
//     its default RemoveToolBar takes exactly that out again.
//
// TEARDOWN OF A DOCUMENT (CCodexDoc::ReleaseContents, then the destructor)
//  1. the grab owner is cleared;
//  2. the selection is removed from the tree and deleted, then the caret;
//  3. the undo records, from the head, each taken out of the list and then
//     deleted (a record deletes the detached listener it owns; that
//     listener's layer still exists);
//  4. the layers, from the head (SYSTEM, BASE, PERSONAL): each takes its
//     behaviours out and deletes them in list order; a tool manager's menu
//     leaves the dynamic menu as it goes (and its buttons the frame's
//     toolbar, while the document still names one), a page adaptor deletes its page
//     subtree (every behaviour still pointing into it forgets it, rule a);
//  5. the menus kept for the managers, then the root, which only detaches
//     the children it still has (the dynamic menu tree among them);
//  6. the opened file, then the working copy;
//  7. (destructor) the dynamic menu tree: its handles are detached (the
//     frame has its menu by then), its nodes deleted.
#pragma once

#include "ClassLibExport.h"
#include "EngineLists.h"
#include "Behavior.h"
#include "GraphicsContext.h"
#include "IDEG.h"
#include "IDEGPage.h"
#include "IDEGText.h"
#include "IDEGMenu.h"
#include "Layer.h"
#include "ContextListener.h"
#include "Span.h"
#include "MediaAdaptor.h"
#include "Undo.h"
#include "CodexDoc.h"
#include "Region.h"
#include "IDEGImage.h"
#include "MediaContent.h"
#include "SpanFont.h"
#include "SpanKinds.h"
#include "MediaAdaptorNLM.h"

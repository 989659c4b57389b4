/*
 * Answers the questions of assistive tools by asking the live pane on each call, so no answer is
 * kept here that could grow stale. A question mostly runs the same way: a null out pointer gives
 * E_POINTER, the out value is cleared, check() rules on the pane and the child, and only then is
 * the pane or its window asked. The object is counted by reference and may outlive its pane; once
 * detach() has cleared pane_, the pane must not be touched, which is why the test on pane_ comes
 * before each use. Only accSelect() and put_accValue() act on the pane.
 */
#include "win/PaneAccessible.h"

#include <string>

#include "win/Pane.h"

namespace koordel::win32 {

namespace {

// The length is passed along, so a NUL inside the text does not end it. The caller of the
// interface owns the string and frees it; null means that memory ran out, since an empty text
// still gives a string of length 0.
BSTR bstrOf(const std::wstring& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

}  // namespace

HRESULT PaneAccessible::check(const VARIANT& child) const {
  // Tested before the child, so that a tool holding on to a closed pane learns that it is gone,
  // whatever child it names.
  if (!pane_) return CO_E_OBJNOTCONNECTED;
  if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return E_INVALIDARG;
  return S_OK;
}

HRESULT PaneAccessible::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  // The three interfaces lie on one line of inheritance, so one pointer serves them all, and a
  // query for IUnknown gives the same address each time, as COM's identity rule asks.
  if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
    *out = static_cast<IAccessible*>(this);
    // The pointer handed out carries a reference of its own, which the caller releases.
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG PaneAccessible::AddRef() { return ++references_; }

ULONG PaneAccessible::Release() {
  // The count starts at 1 for the creator. It is kept in a local because the member is gone after
  // the delete.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT PaneAccessible::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT PaneAccessible::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT PaneAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT PaneAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

HRESULT PaneAccessible::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!pane_) return CO_E_OBJNOTCONNECTED;
  // The pane's window as the system describes it, as for every standard control.
  return AccessibleObjectFromWindow(pane_->handle(), static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                                    reinterpret_cast<void**>(parent));
}

HRESULT PaneAccessible::get_accChildCount(long* count) {
  if (!count) return E_POINTER;
  *count = 0;
  // The count stays 0 because the lines are no objects of their own: a tool reads them through the
  // value.
  return pane_ ? S_OK : CO_E_OBJNOTCONNECTED;
}

HRESULT PaneAccessible::get_accChild(VARIANT, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return E_INVALIDARG;
}

HRESULT PaneAccessible::get_accName(VARIANT child, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (const HRESULT r = check(child); r != S_OK) return r;
  *name = bstrOf(pane_->name());
  return *name ? S_OK : E_OUTOFMEMORY;
}

// Builds the text anew on every call, up to 1 << 20 = 1048576 characters of it.
HRESULT PaneAccessible::get_accValue(VARIANT child, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  if (const HRESULT r = check(child); r != S_OK) return r;
  *value = bstrOf(pane_->accessibleText(kValueMost));
  return *value ? S_OK : E_OUTOFMEMORY;
}

HRESULT PaneAccessible::get_accDescription(VARIANT child, BSTR* description) {
  if (!description) return E_POINTER;
  *description = nullptr;
  if (const HRESULT r = check(child); r != S_OK) return r;
  // S_FALSE with a null string is the interface's way to say that there is nothing to tell, which
  // is no failure.
  return S_FALSE;
}

HRESULT PaneAccessible::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  VariantInit(role);
  if (const HRESULT r = check(child); r != S_OK) return r;
  role->vt = VT_I4;
  role->lVal = ROLE_SYSTEM_TEXT;
  return S_OK;
}

HRESULT PaneAccessible::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  if (const HRESULT r = check(child); r != S_OK) return r;
  const HWND hwnd = pane_->handle();
  long s = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
  // Focus, enabling and visibility are read from the window at the time of the question.
  if (GetFocus() == hwnd) s |= STATE_SYSTEM_FOCUSED;
  if (pane_->readOnly()) s |= STATE_SYSTEM_READONLY;
  if (!IsWindowEnabled(hwnd)) s |= STATE_SYSTEM_UNAVAILABLE;
  if (!IsWindowVisible(hwnd)) s |= STATE_SYSTEM_INVISIBLE;
  state->vt = VT_I4;
  state->lVal = s;
  return S_OK;
}

HRESULT PaneAccessible::get_accHelp(VARIANT child, BSTR* help) {
  if (!help) return E_POINTER;
  *help = nullptr;
  if (const HRESULT r = check(child); r != S_OK) return r;
  return S_FALSE;
}

HRESULT PaneAccessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
  if (!file || !topic) return E_POINTER;
  *file = nullptr;
  *topic = 0;
  if (const HRESULT r = check(child); r != S_OK) return r;
  return S_FALSE;
}

HRESULT PaneAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  if (!shortcut) return E_POINTER;
  *shortcut = nullptr;
  if (const HRESULT r = check(child); r != S_OK) return r;
  return S_FALSE;
}

HRESULT PaneAccessible::get_accFocus(VARIANT* focus) {
  if (!focus) return E_POINTER;
  VariantInit(focus);
  if (!pane_) return CO_E_OBJNOTCONNECTED;
  // The focus is elsewhere: the variant stays VT_EMPTY.
  if (GetFocus() != pane_->handle()) return S_FALSE;
  focus->vt = VT_I4;
  focus->lVal = CHILDID_SELF;
  return S_OK;
}

HRESULT PaneAccessible::get_accSelection(VARIANT* selection) {
  if (!selection) return E_POINTER;
  VariantInit(selection);
  // This is about selected child objects, which the pane lacks; selected text is told through
  // EM_GETSEL.
  return pane_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT PaneAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (!action) return E_POINTER;
  *action = nullptr;
  if (const HRESULT r = check(child); r != S_OK) return r;
  return S_FALSE;
}

HRESULT PaneAccessible::accSelect(long flags, VARIANT child) {
  if (const HRESULT r = check(child); r != S_OK) return r;
  // A flag besides taking the focus refuses the whole call before anything moves: 9 (take focus 1,
  // add selection 8) leaves 8 and fails. Flags of 0 pass and do nothing.
  if (flags & ~SELFLAG_TAKEFOCUS) return E_INVALIDARG;
  if (flags & SELFLAG_TAKEFOCUS) SetFocus(pane_->handle());
  return S_OK;
}

HRESULT PaneAccessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  if (const HRESULT r = check(child); r != S_OK) return r;
  RECT r{};
  // Screen coordinates, as the interface wants them; a pane from 100 to 400 across is 300 wide.
  GetWindowRect(pane_->handle(), &r);
  *left = r.left;
  *top = r.top;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return S_OK;
}

HRESULT PaneAccessible::accNavigate(long, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  if (const HRESULT r = check(start); r != S_OK) return r;
  // The pane has no children; its siblings are the window's to tell.
  return S_FALSE;
}

HRESULT PaneAccessible::accHitTest(long x, long y, VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  if (!pane_) return CO_E_OBJNOTCONNECTED;
  RECT r{};
  GetWindowRect(pane_->handle(), &r);
  const POINT at{x, y};
  // The right and bottom edges count as outside: with a right edge of 400, x = 399 hits and x =
  // 400 does not.
  if (!PtInRect(&r, at)) return S_FALSE;
  child->vt = VT_I4;
  child->lVal = CHILDID_SELF;
  return S_OK;
}

HRESULT PaneAccessible::accDoDefaultAction(VARIANT child) {
  if (const HRESULT r = check(child); r != S_OK) return r;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT PaneAccessible::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }

HRESULT PaneAccessible::put_accValue(VARIANT child, BSTR value) {
  if (const HRESULT r = check(child); r != S_OK) return r;
  // A null BSTR stands for an empty text, so it clears the pane. A pane that takes no typing
  // refuses, and the tool gets E_ACCESSDENIED.
  return pane_->replaceAll(value ? std::wstring_view(value, SysStringLen(value)) : std::wstring_view())
             ? S_OK
             : E_ACCESSDENIED;
}

}  // namespace koordel::win32

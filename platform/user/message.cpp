// Messages: sending, posting, the thread's queue with its input, paint and
// timer messages, dispatching, and the idle hook that headless loops call when
// the queue is empty.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/testing.h"
#include "platform/user/user_internal.h"

namespace plat::user {

namespace {

// The mutex is not recursive, so no window procedure, hook or first call of ThisQueue may run
// while it is held: each of them can come back here to lock it.
std::mutex g_queues;  // guards every queue's posted list and the registry
// Callers hold g_queues. The map is made on the heap and not deleted, so a thread that ends late
// in the process can still unregister.
std::map<DWORD, Queue*>& Registry() {
    static auto* m = new std::map<DWORD, Queue*>;
    return *m;
}

// One set for the whole process, unlike the queues, which are per thread.
struct Hooks {
    std::function<void(const plattest::IdleEvent&)> idle;
    std::function<void(HWND, UINT, WPARAM, LPARAM)> spy;
};
Hooks& TheHooks() {
    static auto* h = new Hooks;
    return *h;
}

// Set once the thread's queue is gone: code that runs while the thread ends (the
// destructors of objects with static storage, on the main thread) must not reach it.
thread_local bool t_queueGone = false;

// Unregisters the thread's queue when the thread ends.
struct QueueHolder {
    Queue queue;
    DWORD thread = 0;
    // Registering makes the queue reachable from other threads, so a thread can be posted to only
    // after its first call of ThisQueue.
    QueueHolder() {
        thread = GetCurrentThreadId();
        std::lock_guard<std::mutex> lock(g_queues);
        Registry()[thread] = &queue;
    }
    ~QueueHolder() {
        std::lock_guard<std::mutex> lock(g_queues);
        Registry().erase(thread);
        // The flag is a plain thread_local bool without a destructor, so it can still be read
        // after this holder is gone.
        t_queueGone = true;
    }
};

// Both bounds zero means no filter. Reversed bounds wrap round: first 0x200 and last 0x10 accept
// 0x200 and up as well as 0x10 and down.
bool InRange(UINT msg, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    if (first <= last) return msg >= first && msg <= last;
    return msg >= first || msg <= last;
}

// Whether a message for window h passes the window filter of Peek/Get.
bool WindowMatches(HWND h, HWND filter) {
    // No filter also lets through thread messages, which have no window; the filter -1 accepts
    // only those. A real window stands for itself and its descendants.
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(LONG_PTR(-1))) return h == nullptr;
    return h == filter || IsChild(filter, h);
}

// Finds the window under a screen point for mouse input, asking each candidate
// with WM_NCHITTEST; a window that answers HTTRANSPARENT lets the point through
// to the windows beneath it. Hidden and disabled windows are skipped.
HWND HitWindow(HWND h, POINT pt, LRESULT* hit) {
    WindowPtr w = Peek(h);
    if (!w || !(w->style & WS_VISIBLE)) return nullptr;
    RECT r = ScreenRect(*w);
    if (!PtInRect(&r, pt)) return nullptr;
    if (w->style & WS_DISABLED) {
        // A disabled top-level window takes the point (and drops it); a disabled
        // child lets the parent have it.
        if (!w->parent) {
            *hit = HTERROR;
            return h;
        }
        return nullptr;
    }
    RECT client = ScreenClient(*w);
    if (PtInRect(&client, pt)) {
        // A copy, because the hit tests below run window procedures, which may create or destroy
        // children. The first child to take the point wins, so the list's order decides between
        // overlapping siblings.
        std::vector<HWND> kids = w->children;
        for (HWND c : kids)
            if (HWND got = HitWindow(c, pt, hit)) return got;
    }
    *hit = Call(h, WM_NCHITTEST, 0, PackPoint(pt.x, pt.y));
    // Null sends the caller on to the next sibling and, when none takes the point, to the parent's
    // own WM_NCHITTEST.
    if (*hit == HTTRANSPARENT) return nullptr;
    return h;
}

// Shifts a client mouse message to its non-client twin, which stands in the same order from
// 0x00A0: WM_LBUTTONDOWN 0x0201 becomes 0x00A1, and its double click 0x0203 becomes 0x00A3.
UINT NonClientMessage(UINT msg) { return msg - WM_MOUSEMOVE + 0x00A0; }

// The last button press, kept to recognise a second one. Message 0 matches no press, so a cleared
// record cannot start a double click.
struct ClickMemory {
    UINT message = 0;
    HWND window = nullptr;
    DWORD time = 0;
    POINT pt{};
};
thread_local ClickMemory t_lastClick;

// Turns the head of the input queue into the message a window receives:
// finds the target (capture, else hit testing), sends WM_SETCURSOR, and makes
// double clicks. False when the input was dropped.
bool ResolveInput(MSG* m) {
    Queue& q = ThisQueue();
    // Keys go to the focus window, or to the active window when nothing has the focus; with
    // neither, the key is dropped.
    if (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST) {
        m->hwnd = q.focus ? q.focus : q.active;
        return m->hwnd != nullptr;
    }
    POINT pt = m->pt;
    LRESULT hit = HTCLIENT;
    HWND target = nullptr;
    // With capture there is no hit test and no WM_SETCURSOR. The hit stays HTCLIENT, so the window
    // gets client coordinates even for a point outside it, where they may be negative.
    if (q.capture) {
        target = q.capture;
    } else {
        for (HWND top : TopLevelWindows())
            if ((target = HitWindow(top, pt, &hit))) break;
        if (!target) return false;
        // The low word carries the hit code and the high word the mouse message that caused it.
        Call(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), PackPoint(LONG(hit), LONG(m->message)));
        // The window procedure just called may have destroyed the target.
        if (!Peek(target)) return false;
        // HTERROR is what HitWindow reports for a disabled top-level window: a click beeps, a mere
        // move is dropped silently.
        if (hit == HTERROR) {
            if (m->message != WM_MOUSEMOVE) MessageBeep(0);
            return false;
        }
    }
    m->hwnd = target;
    bool down = m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN || m->message == WM_MBUTTONDOWN;
    if (down) {
        WindowPtr w = Peek(target);
        ClickMemory& last = t_lastClick;
        // The second press must be the same button on the same window within 500 ms and within
        // half the metric each way: a width of 4 allows 2 pixels left or right. The unsigned time
        // difference stays right when the tick count wraps.
        bool dbl = w && (w->cls->style & CS_DBLCLKS) && last.message == m->message && last.window == target &&
                   m->time - last.time <= 500 && std::abs(m->pt.x - last.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                   std::abs(m->pt.y - last.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (dbl) {
            m->message += 2;  // WM_xBUTTONDBLCLK
            // Forgetting the press makes a third quick click a plain one again instead of a second
            // double click.
            last = ClickMemory{};
        } else {
            last = ClickMemory{m->message, target, m->time, m->pt};
        }
    }
    // Double clicks are settled before this point, so the non-client shift also turns them into
    // their non-client form. Client messages carry client coordinates in lParam; non-client ones
    // carry screen coordinates, with the hit code in wParam. m->pt stays in screen coordinates in
    // both cases.
    if (hit == HTCLIENT) {
        ScreenToClient(target, &pt);
        m->lParam = PackPoint(pt.x, pt.y);
    } else {
        m->message = NonClientMessage(m->message);
        m->wParam = WPARAM(hit);
        m->lParam = PackPoint(m->pt.x, m->pt.y);
    }
    return true;
}

// Takes the oldest posted message that passes both filters; those skipped keep their place. The
// caller holds g_queues.
bool TakePosted(std::deque<MSG>& list, MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Messages for a window that no longer exists are passed over, while thread messages have
        // a null window and stay eligible.
        if (it->hwnd && !Peek(it->hwnd)) continue;
        if (!WindowMatches(it->hwnd, window) || !InRange(it->message, first, last)) continue;
        *msg = *it;
        if (remove & PM_REMOVE) list.erase(it);
        return true;
    }
    return false;
}

// Looks only at the head of the input list, so input is handed out strictly in the order it
// arrived. lPrivate is 1 once an entry has been resolved.
bool TakeInput(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    Queue& q = ThisQueue();
    while (!q.input.empty()) {
        MSG m = q.input.front();
        // The entry leaves the list before ResolveInput runs, since that calls window procedures
        // which may pump messages and would otherwise meet the same entry again. The mark keeps a
        // later look from resolving it twice, which would repeat WM_SETCURSOR and could count one
        // press as two.
        if (m.lPrivate != 1) {
            // Not resolved yet: find its window now, with the state of this moment.
            q.input.pop_front();
            if (!ResolveInput(&m)) continue;
            m.lPrivate = 1;
            q.input.push_front(m);
        }
        // A head that fails the filter holds back everything behind it and stays, already
        // resolved, for a later call.
        if (!WindowMatches(m.hwnd, window) || !InRange(m.message, first, last)) return false;
        *msg = m;
        // The mark is internal to the list, so the caller's copy is handed out without it.
        msg->lPrivate = 0;
        if (remove & PM_REMOVE) {
            q.input.pop_front();
            // Input is noted only when it is really taken, so peeking with PM_NOREMOVE does not
            // count it.
            NoteInput(*msg);
        }
        return true;
    }
    return false;
}

// Timer messages are made on demand from the timer list and are not queued.
bool TakeTimer(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    if (!InRange(WM_TIMER, first, last)) return false;
    Queue& q = ThisQueue();
    DWORD now = GetTickCount();
    for (Timer& t : q.timers) {
        if (!WindowMatches(t.window, window)) continue;
        // The signed difference survives the wrap of the tick count: now 0x10 and due 0xFFFFFFF0
        // give 32, so the timer is due.
        if (LONG(now - t.due) < 0) continue;
        *msg = MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, q.lastPos, 0};
        // The next period counts from now, so missed ticks merge into one: a 100 ms timer due at
        // 1000 but taken at 1350 is next due at 1450.
        if (remove & PM_REMOVE) t.due = now + t.elapse;
        return true;
    }
    return false;
}

}  // namespace

Queue& ThisQueue() {
    if (t_queueGone) {
        // The thread is ending: it gets an empty queue of its own that nobody posts to.
        thread_local Queue* late = nullptr;
        // Held by a plain pointer and not freed, so it has no destructor that could run before its
        // last user.
        if (!late) late = new Queue;
        return *late;
    }
    // Built, and thereby registered, on the thread's first call. That locks g_queues, so callers
    // must fetch their queue before they take the lock.
    thread_local QueueHolder holder;
    return holder.queue;
}

void WatchDelivery(HWND h, UINT msg);

void Spy(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    WatchDelivery(h, msg);
    if (TheHooks().spy) TheHooks().spy(h, msg, wParam, lParam);
}

// Tells whether a hook is set, not whether it did anything; callers must search the queue again.
bool RunIdle(const IdleInfo& info) {
    auto hook = TheHooks().idle;  // a copy: the hook may replace itself
    if (!hook) return false;
    plattest::IdleEvent e{int(info.kind), info.dialog};
    hook(e);
    return true;
}

// Called when NextMessage found nothing. It returns once another search is worthwhile, which does
// not promise a message, so callers loop.
void WaitForWork(const IdleInfo& info) {
    static thread_local long fruitless = 0;
    Queue& q = ThisQueue();
    size_t before = q.posted.size() + q.input.size();
    if (RunIdle(info)) {
        // A hook that never gives the loop anything to do would spin for ever.
        if (q.posted.size() + q.input.size() == before && ++fruitless > 2000000) {
            std::fprintf(stderr, "window system: the idle hook gives a waiting message loop nothing to do\n");
            std::abort();
        }
        if (q.posted.size() + q.input.size() != before) fruitless = 0;
        return;
    }
    // Without a hook only the real clock can bring a timer.
    DWORD now = GetTickCount();
    // The time to the nearest timer, or -1 without timers. At tick 1000, timers due at 1300 and
    // 1040 give 40; an overdue one gives 0.
    LONG wait = -1;
    for (const Timer& t : q.timers) {
        LONG left = LONG(t.due - now);
        if (wait < 0 || left < wait) wait = std::max<LONG>(left, 0);
    }
    if (wait >= 0) {
        // The tick count may be standing still, so a short real sleep tests whether it moves. On a
        // stopped clock no timer would ever come due, and the code falls through to the abort.
        DWORD t0 = GetTickCount();
        usleep(2000);
        if (GetTickCount() != t0) {  // the real clock runs: the timer comes due by itself
            // At most 50 ms at a time: for a timer 400 ms away the caller searches again about
            // every 50 ms and so also notices messages posted by other threads.
            usleep(useconds_t(std::min<LONG>(wait, 50)) * 1000);
            return;
        }
    }
    std::fprintf(stderr,
                 "window system: a message loop waits for input that nothing can give "
                 "(no idle hook, no timer on a running clock)\n");
    std::abort();
}

// The order of the searches is the priority: posted messages, input, WM_QUIT, painting, then
// timers. A busy queue therefore delays painting and timers.
bool NextMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    Queue& q = ThisQueue();
    {
        // The lock ends with this block because resolving input calls window procedures, and a
        // PostMessageW from one of them would lock the same mutex again.
        std::lock_guard<std::mutex> lock(g_queues);
        if (TakePosted(q.posted, msg, window, first, last, remove)) {
            q.lastTime = msg->time;
            return true;
        }
    }
    if (TakeInput(msg, window, first, last, remove)) {
        q.lastTime = msg->time;
        q.lastPos = msg->pt;
        return true;
    }
    // WM_QUIT is a flag and not a queue entry. It waits until the posted list is empty, counting
    // messages that the caller's filter passed over.
    if (q.quit && q.posted.empty() && InRange(WM_QUIT, first, last)) {
        *msg = MSG{nullptr, WM_QUIT, WPARAM(q.quitCode), 0, GetTickCount(), q.lastPos, 0};
        if (remove & PM_REMOVE) q.quit = false;
        return true;
    }
    if (InRange(WM_PAINT, first, last)) {
        // A paint message is made from the window's state and PM_REMOVE takes nothing away, so it
        // comes back until the window no longer needs painting.
        if (HWND h = FindPaintWindow(window)) {
            *msg = MSG{h, WM_PAINT, 0, 0, GetTickCount(), q.lastPos, 0};
            return true;
        }
    }
    return TakeTimer(msg, window, first, last, remove);
}

void PostInput(const MSG& msg) {
    Queue& q = ThisQueue();
    MSG m = msg;
    // Zero marks the entry as unresolved; its target is found when the loop reaches it, not now.
    m.lPrivate = 0;
    q.input.push_back(m);
}

void RemoveTimersOf(HWND h) {
    Queue& q = ThisQueue();
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.window == h; }),
                   q.timers.end());
}

void RemoveMessagesOf(HWND h) {
    // Fetched before the lock, since a thread's first call of ThisQueue locks g_queues itself.
    Queue& q = ThisQueue();
    std::lock_guard<std::mutex> lock(g_queues);
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == h; }),
                   q.posted.end());
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI LRESULT WINAPI SendMessageW(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) try {
    if (!Get(window)) return 0;
    return Call(window, msg, wParam, lParam);
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI PostMessageW(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) try {
    // Fetched before any lock is taken, for the same reason as in RemoveMessagesOf. A null window
    // posts to the calling thread.
    Queue* q = &ThisQueue();
    if (window) {
        WindowPtr w = Get(window);
        if (!w) return FALSE;
        if (w->thread != GetCurrentThreadId()) {
            std::lock_guard<std::mutex> lock(g_queues);
            auto it = Registry().find(w->thread);
            // The window's thread has no registered queue, for instance because it has ended.
            if (it == Registry().end()) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            it->second->posted.push_back(MSG{window, msg, wParam, lParam, GetTickCount(), it->second->lastPos, 0});
            return TRUE;
        }
    }
    std::lock_guard<std::mutex> lock(g_queues);
    q->posted.push_back(MSG{window, msg, wParam, lParam, GetTickCount(), q->lastPos, 0});
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI PostThreadMessageW(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam) try {
    std::lock_guard<std::mutex> lock(g_queues);
    auto it = Registry().find(thread);
    // A thread that has not yet used its queue is unknown here, just like one that has ended.
    if (it == Registry().end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    it->second->posted.push_back(MSG{nullptr, msg, wParam, lParam, GetTickCount(), it->second->lastPos, 0});
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI void WINAPI PostQuitMessage(int code) try {
    Queue& q = ThisQueue();
    // Nothing is posted; NextMessage builds WM_QUIT from these fields. A second call before it is
    // taken replaces the exit code.
    q.quit = true;
    q.quitCode = code;
} PLAT_GUARD()

PLATAPI BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) try {
    if (!msg) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    if (window && window != reinterpret_cast<HWND>(LONG_PTR(-1)) && !Get(window)) return FALSE;
    // Searches, lets the idle hook run once if nothing was found, and searches once more. It does
    // not wait, and without a hook the second search is skipped.
    if (NextMessage(msg, window, first, last, remove)) return TRUE;
    Queue& q = ThisQueue();
    ++q.loopDepth;
    bool ran = RunIdle(IdleInfo{IdleKind::Peek, nullptr});
    --q.loopDepth;
    return ran && NextMessage(msg, window, first, last, remove) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last) try {
    if (!msg) {
        SetLastError(ERROR_NOACCESS);
        return -1;
    }
    // The -1 for a bad argument is not zero, so a loop that tests only for zero goes on.
    if (window && !Get(window)) return -1;
    Queue& q = ThisQueue();
    ++q.loopDepth;
    while (!NextMessage(msg, window, first, last, PM_REMOVE)) WaitForWork(IdleInfo{IdleKind::Get, nullptr});
    --q.loopDepth;
    return msg->message == WM_QUIT ? FALSE : TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI WaitMessage(void) try {
    MSG m;
    Queue& q = ThisQueue();
    ++q.loopDepth;
    while (!NextMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) WaitForWork(IdleInfo{IdleKind::Get, nullptr});
    --q.loopDepth;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI LRESULT WINAPI DispatchMessageW(const MSG* msg) try {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Comes before the window check because a timer without a window has a null hwnd. The callback
    // receives the time of the dispatch, not that of the message.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    // The window may have been destroyed since the message was taken from the queue.
    if (!Get(msg->hwnd)) return 0;
    return Call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI TranslateMessage(const MSG* msg) try {
    // Turns a key press into a character message for the keys handled below: C gives "c", with
    // Shift "C", and with Control the code 3. Other keys leave ch at 0 and post nothing.
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    WCHAR ch = 0;
    UINT vk = UINT(msg->wParam);
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    if (vk == 0xE7 /* VK_PACKET */)
        ch = WCHAR(HIWORD(msg->lParam));
    else if (vk >= 'A' && vk <= 'Z')
        ch = control ? WCHAR(vk - 'A' + 1) : WCHAR(shift ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9' && !control)
        ch = WCHAR(vk);
    else if (vk == VK_SPACE || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
        ch = WCHAR(vk);
    else if (vk == VK_RETURN)
        ch = control ? 10 : 13;
    if (!ch) return FALSE;
    // The low word of lParam, the repeat count, is all that is carried over.
    PostMessageW(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, ch, msg->lParam & 0xFFFF);
    // The character goes ahead of anything posted meanwhile, as Windows delivers it next.
    Queue& q = ThisQueue();
    MSG c = q.posted.back();
    q.posted.pop_back();
    q.posted.push_front(c);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI DWORD WINAPI GetMessageTime(void) try { return ThisQueue().lastTime; } PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetMessagePos(void) try {
    // Follows input messages only; taking a posted, paint or timer message leaves the position as
    // it was.
    POINT p = ThisQueue().lastPos;
    return DWORD(PackPoint(p.x, p.y));
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI InSendMessage(void) try { return FALSE; } PLAT_GUARD(FALSE)

PLATAPI UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) try {
    if (window && !Get(window)) return 0;
    if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
    if (elapse > USER_TIMER_MAXIMUM) elapse = USER_TIMER_MAXIMUM;
    Queue& q = ThisQueue();
    if (!window) {
        // A timer without a window gets an id of its own.
        id = q.nextTimerId++;
    }
    DWORD due = GetTickCount() + elapse;
    // Setting a timer again for the same window and id restarts it with the new period and
    // callback instead of adding a second one.
    for (Timer& t : q.timers)
        if (t.window == window && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = due;
            return window ? 1 : id;
        }
    q.timers.push_back(Timer{window, id, elapse, proc, due});
    // Zero would mean failure, so a window's timer with id 0 answers 1.
    return window ? (id ? id : 1) : id;
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI KillTimer(HWND window, UINT_PTR id) try {
    Queue& q = ThisQueue();
    // A timer without a window is found only by the id that SetTimer returned, not by the one
    // passed in.
    for (auto it = q.timers.begin(); it != q.timers.end(); ++it)
        if (it->window == window && it->id == id) {
            q.timers.erase(it);
            // A WM_TIMER already posted for it is not delivered any more.
            return TRUE;
        }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
} PLAT_GUARD(FALSE)

namespace plattest {

// An empty function removes the hook, after which waiting loops depend on timers and a running
// clock.
PLATTEST void SetIdleHook(std::function<void(const IdleEvent&)> hook) { TheHooks().idle = std::move(hook); }

PLATTEST void SetMessageSpy(std::function<void(HWND, UINT, WPARAM, LPARAM)> spy) {
    TheHooks().spy = std::move(spy);
}

// Delivers nothing itself; timers that have come due are found when a loop next searches.
PLATTEST void Advance(DWORD ms) { AdvanceTickCount(ms); }

// Handles what is there now and returns: it neither waits nor runs the idle hook, though window
// procedures may post more, which is handled too.
PLATTEST int PumpMessages() {
    Queue& q = ThisQueue();
    int n = 0;
    MSG m;
    ++q.loopDepth;
    while (NextMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // The quit was taken off the queue, so it is set again for the loop outside to see.
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (m.message == WM_PAINT && ++n > 100000) break;  // a window that never validates
        TranslateMessage(&m);
        DispatchMessageW(&m);
        ++n;
    }
    --q.loopDepth;
    return n;
}

}  // namespace plattest

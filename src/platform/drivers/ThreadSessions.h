#pragma once

#include <algorithm>
#include <vector>

namespace drv {

// The sessions of one kind that this thread made: sessions live on the
// thread that made them (the logical threads of the program are all on the
// GUI thread, so there it is every session of the program). The list is
// freed by the last session that leaves it, not by the thread's end: a
// session that outlives the thread's own objects (one held by a static) must
// still find it when it goes, and a worker's thread ends with its list gone.
template <class Session>
class ThreadSessions {
public:
    static void join(Session *session)
    {
        std::vector<Session *> *&sessions = list();
        if (!sessions)
            sessions = new std::vector<Session *>;
        sessions->push_back(session);
    }

    static void leave(Session *session)
    {
        std::vector<Session *> *&sessions = list();
        if (!sessions)
            return;
        sessions->erase(std::remove(sessions->begin(), sessions->end(), session), sessions->end());
        if (sessions->empty()) {
            delete sessions;
            sessions = nullptr;
        }
    }

    static const std::vector<Session *> &all()
    {
        static const std::vector<Session *> none;
        const std::vector<Session *> *sessions = list();
        return sessions ? *sessions : none;
    }

private:
    static std::vector<Session *> *&list()
    {
        thread_local std::vector<Session *> *sessions = nullptr;
        return sessions;
    }
};

} // namespace drv

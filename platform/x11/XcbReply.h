#pragma once

#include <cstdlib>
#include <memory>

// An xcb reply, freed with the C allocator that made it when it goes out of
// scope: xcb_*_reply() hands back malloc'ed memory, or null on an error.
template <typename Reply>
class XcbReply {
public:
    explicit XcbReply(Reply *reply) : m_reply(reply) {}

    [[nodiscard]] explicit operator bool() const { return m_reply != nullptr; }
    [[nodiscard]] const Reply *operator->() const { return m_reply.get(); }
    [[nodiscard]] const Reply *get() const { return m_reply.get(); }

private:
    struct Free {
        void operator()(Reply *reply) const { std::free(reply); } // NOLINT(cppcoreguidelines-no-malloc)
    };
    std::unique_ptr<Reply, Free> m_reply;
};

// Deduces the reply's type: XcbReply reply = ownReply(xcb_get_geometry_reply(...)).
template <typename Reply>
[[nodiscard]] XcbReply<Reply> ownReply(Reply *reply)
{
    return XcbReply<Reply>(reply);
}

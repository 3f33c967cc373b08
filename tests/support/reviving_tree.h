#pragma once

#include <QByteArray>

#include <sys/types.h>

// The reviving-tree probe: a tree, led from a session of its own as the
// runner's children are, that continues what a sweep stops and forks helpers
// into sessions of their own meanwhile, and the probe's first process, which
// reaps all of it. Every process of the tree holds the test's end of one pipe,
// whose end the test sees once the whole tree is gone and reaped. Whatever is
// left of it goes with the object.
class RevivingTree
{
public:
    RevivingTree();
    ~RevivingTree();
    RevivingTree(const RevivingTree &) = delete;
    RevivingTree &operator=(const RevivingTree &) = delete;

    // It started and says that its reviver runs; false when that did not come
    // within a minute.
    bool isReady() const;
    // The tree's first process, which leads its session.
    pid_t leader() const;
    // Waits, at most a minute, for the end of the pipe: true once no process
    // of the tree is left, false when one lives on.
    bool endsWhole();
    // How many processes of the tree still run, for the message of a failure.
    int survivors() const;

private:
    QByteArray m_word; // carried by every process of the tree, and by no other
    pid_t m_reaper = -1; // the probe's first process, which the tree is not part of
    pid_t m_leader = -1;
    int m_output = -1;
    bool m_ready = false;
};

// Node of the engine's binary trees: a counted object with a value and two counted children.
// Releasing the root frees the whole tree. Trees are never rebalanced, so a tree built from
// sorted input can be as deep as it has nodes: the release walks the nodes with a work list of
// its own instead of recursing, so a degenerate tree cannot overflow the stack.
#pragma once
#include <vector>

#include "HLCore/HLObject.h"

template <typename T>
class HLTree : public HLObject
{
public:
    explicit HLTree(const T* value)
    {
        if (value)
            value_ = *value;
    }
    HLTree(const HLTree&) = delete;
    HLTree& operator=(const HLTree&) = delete;

    // Every node answers to the template's name, as the object root's cast does.
    const char* GetClassName() const override { return "HLTree<T>"; }

    ~HLTree() override
    {
        // Children whose last reference we hold give their own children to the work list
        // before they go, so no destructor below this one has anything left to release.
        std::vector<HLTree*> pending;
        TakeChildren(pending);
        while (!pending.empty()) {
            HLTree* node = pending.back();
            pending.pop_back();
            if (node->GetRefCount() == 1)
                node->TakeChildren(pending);
            node->Release();
        }
    }

    const T& GetValue() const { return value_; }
    T* GetValuePtr() { return &value_; }
    const T* GetValuePtr() const { return &value_; }
    HLTree* GetLeft() const { return left_; }
    HLTree* GetRight() const { return right_; }
    // Takes a reference to the node unless adopt passes the caller's over, then releases the
    // old child.
    void SetLeft(HLTree* node, bool adopt) { SetChild(left_, node, adopt); }
    void SetRight(HLTree* node, bool adopt) { SetChild(right_, node, adopt); }

    // Searches from the node down: a node whose value equals the key (node value on the left of
    // ==) is the result; otherwise the search goes left when the key is less than the node's value
    // (key on the left of <), else right. Null when it runs off the tree.
    static HLTree* Find(HLTree* node, const T& key)
    {
        while (node && !(node->value_ == key))
            node = key < node->value_ ? node->left_ : node->right_;
        return node;
    }

    // Descends as Find does and links a new node for the key at the empty child it reaches, which
    // it returns; an equal node met on the way is returned instead unless duplicates are allowed
    // (a duplicate goes right). The tree holds the new node's only reference.
    static HLTree* Insert(HLTree* node, const T& key, bool allowDuplicates)
    {
        if (!node)
            return nullptr;
        for (;;) {
            if (!allowDuplicates && node->value_ == key)
                return node;
            HLTree*& child = key < node->value_ ? node->left_ : node->right_;
            if (!child) {
                child = new HLTree(&key);
                return child;
            }
            node = child;
        }
    }

private:
    static void SetChild(HLTree*& child, HLTree* node, bool adopt)
    {
        if (node && !adopt)
            node->AddRef();
        HLTree* old = child;
        child = node;
        if (old)
            old->Release();
    }

    void TakeChildren(std::vector<HLTree*>& pending)
    {
        if (left_)
            pending.push_back(left_);
        if (right_)
            pending.push_back(right_);
        left_ = right_ = nullptr;
    }

    HLTree* left_ = nullptr;
    HLTree* right_ = nullptr;
    T value_{};
};

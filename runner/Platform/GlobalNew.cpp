// Placeholder: replaced by the memory manager's global operators.

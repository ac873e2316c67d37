// Replaced by the generated version block.

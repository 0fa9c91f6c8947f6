namespace orvane { int toolkitPlaceholder() { return 0; } }

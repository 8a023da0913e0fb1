// Announces each present to a test's window.spriteDemoPresented, if it set
// one, right after the frame went to the canvas (see present_announced.cpp).
mergeInto(LibraryManager.library, {
  web_test_announce_present: function() {
    if (typeof window.spriteDemoPresented === 'function') window.spriteDemoPresented();
  },
});

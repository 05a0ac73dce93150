// The application root. The screens and the data loading are added by later work; for now it
// shows the product's name and logo.
export function App() {
  return (
    <main className="app-shell">
      <picture>
        <source srcSet="/faviconstakbgblue.png" media="(prefers-color-scheme: dark)" />
        <img className="app-logo" src="/faviconstakwhite.png" alt="QuillStack" />
      </picture>
      <h1 className="app-name">QuillStack</h1>
    </main>
  );
}

// The vault sidebar as the page's layout places it.
import "./sidebar.css";

export { ArticleList } from "./ArticleList";
export { FolderTree } from "./FolderTree";
export { VaultSortMenu } from "./VaultSortMenu";
export { VaultSwitcher } from "./VaultSwitcher";
export { WelcomePage } from "./WelcomePage";
